#include "thumbnail_renderer.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "docbuild/file_hash.h"
#include "docbuild/pdf_info.h"
#include "docbuild/tex_tools.h"
#include "platform/disk.h"
#include "qt_strings.h"

namespace kolvane {
namespace {

constexpr std::chrono::seconds kLongestDrawing{30};

/// How Ghostscript is to fit a page into `box`: at the resolution that fits the page's box where
/// its size is known (kolvane's own PDFs, whose box need not start at the origin), else scaled
/// to the whole box.
struct Fit {
  QSize pixels;  // the picture's size
  std::vector<std::string> arguments;
};

Fit FitOf(const QSize& box, const PdfInfo& page) {
  Fit fit;
  if (!(page.width > 0 && page.height > 0)) {
    fit.pixels = box;
    fit.arguments = {"-dPDFFitPage",
                     "-g" + std::to_string(box.width()) + "x" + std::to_string(box.height())};
    return fit;
  }
  const double scale = std::min(box.width() / page.width, box.height() / page.height);
  fit.pixels = QSize(std::max(1, static_cast<int>(std::lround(page.width * scale))),
                     std::max(1, static_cast<int>(std::lround(page.height * scale))));
  // Written the same in every locale.
  fit.arguments = {"-dUseCropBox", "-r" + QByteArray::number(72 * scale, 'f', 4).toStdString()};
  return fit;
}

/// A name as Ghostscript's -sOutputFile reads it: `%` stands for itself.
std::string OutputName(const QString& path) {
  std::string name;
  for (const char c : ToLocal8Bit(path)) {
    name += c;
    if (c == '%') name += '%';
  }
  return name;
}

/// The last line Ghostscript wrote into `log`, as the reason it drew nothing.
QString LastLine(const QString& log) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = file.read(1 << 16).trimmed().split('\n');
  return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

}  // namespace

ThumbnailRenderer::ThumbnailRenderer(ProcessRunner& runner, QObject* parent)
    : QObject(parent),
      runner_(runner),
      drawn_(kKeptBytes),
      worker_(&ThumbnailRenderer::Work, this) {}

ThumbnailRenderer::~ThumbnailRenderer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool ThumbnailRenderer::Ending() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return ending_;
}

void ThumbnailRenderer::Request(std::vector<ThumbnailRequest> requests) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (ThumbnailRequest& request : requests) waiting_.push_back(std::move(request));
  }
  wake_.notify_all();
}

void ThumbnailRenderer::Work() {
  for (;;) {
    std::vector<ThumbnailRequest> requests;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) return;
      requests.swap(waiting_);
    }
    std::vector<Answer> answers = Draw(requests);
    if (Ending()) return;
    QMetaObject::invokeMethod(
        this,
        [this, answers = std::move(answers)] {
          for (const Answer& answer : answers)
            emit Rendered(answer.key, answer.image, answer.error);
        },
        Qt::QueuedConnection);
  }
}

std::vector<ThumbnailRenderer::Answer> ThumbnailRenderer::Draw(
    const std::vector<ThumbnailRequest>& requests) {
  struct Pending {
    size_t answer;
    std::string id;  // hash and size
    QString png, log;
  };
  std::vector<Answer> answers;
  std::vector<Pending> pending;
  std::vector<Program> programs;
  std::map<std::string, size_t> queued;           // id to its program, so that equal PDFs draw once
  std::vector<std::pair<size_t, size_t>> copies;  // an answer and the pending one it copies
  for (const ThumbnailRequest& request : requests) {
    Answer& answer = answers.emplace_back(Answer{request.key, {}, {}});
    const size_t index = answers.size() - 1;
    std::string bytes, error;
    if (!scratch_.isValid()) {
      answer.error = QStringLiteral("no temporary directory to draw in: ") + scratch_.errorString();
      continue;
    }
    if (QFileInfo(request.pdf).size() > kLargestPdf) {
      answer.error = QStringLiteral("too large to show");
      continue;
    }
    if (!ReadWholeFile(ToLocal8Bit(request.pdf), bytes, error)) {
      answer.error = FromLocal8Bit(error);
      continue;
    }
    const Fit fit = FitOf(request.box.expandedTo(QSize(1, 1)), InspectPdf(bytes));
    const std::string hash = HashBytes(bytes);
    const std::string id =
        hash + "-" + std::to_string(fit.pixels.width()) + "x" + std::to_string(fit.pixels.height());
    if (const QImage* drawn = drawn_.object(FromLocal8Bit(id))) {
      answer.image = *drawn;
      continue;
    }
    if (const auto same = queued.find(id); same != queued.end()) {
      copies.emplace_back(index, same->second);
      continue;
    }
    const QString base = scratch_.filePath(FromLocal8Bit(id));
    const QString copy = scratch_.filePath(FromLocal8Bit(hash) + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(copy) && !WriteWholeFile(ToLocal8Bit(copy), bytes, false, error)) {
      answer.error = FromLocal8Bit(error);
      continue;
    }
    Program gs;
    gs.argv = {GhostscriptProgram(),
               "-q",
               "-dSAFER",
               "-dBATCH",
               "-dNOPAUSE",
               "-sDEVICE=png16m",
               "-dTextAlphaBits=4",
               "-dGraphicsAlphaBits=4",
               "-dFirstPage=1",
               "-dLastPage=1"};
    gs.argv.insert(gs.argv.end(), fit.arguments.begin(), fit.arguments.end());
    gs.argv.push_back("-sOutputFile=" + OutputName(base + QStringLiteral(".png")));
    gs.argv.push_back(ToLocal8Bit(copy));
    gs.output = Program::Output::kFile;
    gs.outputFile = ToLocal8Bit(base + QStringLiteral(".log"));
    queued.emplace(id, pending.size());
    pending.push_back({index, id, base + QStringLiteral(".png"), base + QStringLiteral(".log")});
    programs.push_back(std::move(gs));
  }

  // As many at once as there are cores: each Ghostscript draws one page.
  const size_t width = std::max(1u, std::thread::hardware_concurrency());
  for (size_t first = 0; first < programs.size() && !Ending(); first += width) {
    const size_t last = std::min(programs.size(), first + width);
    const std::vector<Program> chunk(programs.begin() + static_cast<std::ptrdiff_t>(first),
                                     programs.begin() + static_cast<std::ptrdiff_t>(last));
    // A PDF that keeps Ghostscript busy (crafted, or just huge) is given up on, so that the
    // figures after it still get their pictures.
    Cancellation chunkCancel;
    bool chunkDone = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!wake_.wait_for(lock, kLongestDrawing, [&] { return ending_ || chunkDone; }) || ending_)
        chunkCancel.Request();
    });
    const std::vector<ProgramResult> results = runner_.Run(chunk, &chunkCancel);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      chunkDone = true;
    }
    wake_.notify_all();
    watchdog.join();
    for (size_t k = first; k < last; ++k) {
      const Pending& drawing = pending[k];
      const ProgramResult& result = results[k - first];
      Answer& answer = answers[drawing.answer];
      QImage image;
      if (result.started && result.exitCode == 0) image.load(drawing.png, "PNG");
      QFile::remove(drawing.png);
      const QString why = result.cancelled ? QStringLiteral("it took too long")
                          : result.started ? LastLine(drawing.log)
                                           : FromLocal8Bit(result.error);
      QFile::remove(drawing.log);
      if (image.isNull()) {
        answer.error = QStringLiteral("Ghostscript could not draw it") +
                       (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        continue;
      }
      answer.image = image;
      drawn_.insert(FromLocal8Bit(drawing.id), new QImage(image), image.sizeInBytes());
    }
  }
  for (const Program& gs : programs) QFile::remove(FromLocal8Bit(gs.argv.back()));
  for (const auto& [index, from] : copies) {
    answers[index].image = answers[pending[from].answer].image;
    answers[index].error = answers[pending[from].answer].error;
  }
  return answers;
}

}  // namespace kolvane
