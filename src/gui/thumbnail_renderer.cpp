/*
 * Turns queued requests for PDF pictures into images on one worker thread. The caller's thread
 * appends to a list guarded by a mutex; the worker takes the whole list, draws it as one batch
 * with the lock released, and posts the answers back to the thread this object lives in, where the
 * signal is emitted. Within a batch, pictures already kept and repeated requests start no
 * Ghostscript. Shutdown sets a flag, cancels running drawings, wakes the worker and joins it, in
 * that order.
 */
#include "thumbnail_renderer.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "docbuild/thumbnail.h"
#include "platform/disk.h"
#include "qt_strings.h"

namespace kolvane {
namespace {

/// The last line Ghostscript wrote into `log`, as the reason it drew nothing.
QString LastLine(const QString& log) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Trimming before the split keeps a final newline from giving an empty last line: "a\nb\n"
  // yields "b". At most the first 65536 bytes are read.
  const QList<QByteArray> lines = file.read(1 << 16).trimmed().split('\n');
  return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

}  // namespace

// The thread starts in the last initializer, as `worker_` is the last member declared; the mutex,
// the list and the flags it uses exist by then.
ThumbnailRenderer::ThumbnailRenderer(ProcessRunner& runner, QObject* parent)
    : QObject(parent),
      runner_(runner),
      drawn_(kKeptBytes),
      worker_(&ThumbnailRenderer::Work, this) {}

ThumbnailRenderer::~ThumbnailRenderer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the worker cannot miss the wake-up between testing its condition
    // and going to sleep.
    ending_ = true;
  }
  stop_.Request();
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
      // Tested before the list is taken, so requests still waiting at shutdown go unanswered.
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

// Gives one answer per request, in the same order. `pending[i]` and `programs[i]` describe the
// same drawing, so the two must grow together.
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
    // This reference lasts only until the next `emplace_back`, which may move the answers; later
    // steps therefore go by index.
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
    const ThumbnailFit fit = FitThumbnail(bytes, request.box.width(), request.box.height());
    const std::string hash = PdfContentHash(bytes);
    // Built from the fitted size, not the box, so two boxes that fit to the same size share one
    // picture.
    const std::string id =
        hash + "-" + std::to_string(fit.width) + "x" + std::to_string(fit.height);
    if (const QImage* drawn = drawn_.object(FromLocal8Bit(id))) {
      answer.image = *drawn;
      continue;
    }
    if (const auto same = queued.find(id); same != queued.end()) {
      copies.emplace_back(index, same->second);
      continue;
    }
    const QString base = scratch_.filePath(FromLocal8Bit(id));
    // Named by the hash alone: the same PDF wanted at two sizes is written once and read by both
    // drawings.
    const QString copy = scratch_.filePath(FromLocal8Bit(hash) + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(copy) && !WriteWholeFile(ToLocal8Bit(copy), bytes, false, error)) {
      answer.error = FromLocal8Bit(error);
      continue;
    }
    const QString png = base + QStringLiteral(".png"), log = base + QStringLiteral(".log");
    Program gs = ThumbnailProgram(fit, ToLocal8Bit(copy), ToLocal8Bit(png), ToLocal8Bit(log));
    queued.emplace(id, pending.size());
    pending.push_back({index, id, png, log});
    programs.push_back(std::move(gs));
  }

  // As many at once as there are cores: each Ghostscript draws one page.
  const size_t width = std::max(1u, std::thread::hardware_concurrency());
  // With 10 programs and a width of 4 the runs are 0-3, 4-7 and 8-9. The width is at least 1
  // because `hardware_concurrency` may return 0, which would keep `first` from advancing.
  for (size_t first = 0; first < programs.size() && !Ending(); first += width) {
    const size_t last = std::min(programs.size(), first + width);
    const std::vector<Program> chunk(programs.begin() + static_cast<std::ptrdiff_t>(first),
                                     programs.begin() + static_cast<std::ptrdiff_t>(last));
    const std::vector<ProgramResult> results = RunThumbnailDrawings(runner_, chunk, &stop_);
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
      // Null after a failed run and also when the PNG did not load.
      if (image.isNull()) {
        answer.error = QStringLiteral("Ghostscript could not draw it") +
                       (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        continue;
      }
      answer.image = image;
      // The cache owns the new image and may delete it at once if it costs too much, so the answer
      // holds its own `QImage`.
      drawn_.insert(FromLocal8Bit(drawing.id), new QImage(image), image.sizeInBytes());
    }
  }
  // Waits for the last chunk, since a later one may read the same copy. Relies on the input path
  // being the program's last argument.
  for (const Program& gs : programs) QFile::remove(FromLocal8Bit(gs.argv.back()));
  // If requests 0 and 2 are equal, `copies` holds (2, 0) and `pending[0].answer` is 0, so answer 2
  // takes the image or the error of answer 0.
  for (const auto& [index, from] : copies) {
    answers[index].image = answers[pending[from].answer].image;
    answers[index].error = answers[pending[from].answer].error;
  }
  return answers;
}

}  // namespace kolvane
