/*
 * Carries out what the user asks of the main window: loading a file, generating, converting and
 * closing. Loading fills memos_ and state_, Generate works on them and leaves the figure names in
 * figureNames_, and a conversion is checked against those names when it ends. Generate finishes
 * within its handler, while a conversion goes on after Button2Click returns and reports through
 * ConversionLine and ConversionEnded. The flag busy_ keeps drops out meanwhile, and Guarded turns
 * exceptions into error boxes.
 */
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

#include "busy_scope.h"
#include "conversion_process.h"
#include "dialogs.h"
#include "form1.h"
#include "form_log.h"
#include "generate/conversion_run.h"
#include "generate/loader.h"
#include "progress_bar_gauge.h"
#include "qt_strings.h"

namespace kolvane {
namespace {

constexpr const char* kNoMasterMessage = "No LaTeX file loaded!";
constexpr const char* kConverting = "Converting...";
constexpr const char* kNoScript =
    "No conversion script in the working directory: press Generate first.";
constexpr const char* kConversionFinished = "Conversion finished.";
constexpr const char* kConversionStopped = "Conversion stopped.";
constexpr const char* kStopQuestion =
    "The conversion is still running.\nStop it and close the window?";

QString JoinLines(const LineBuffer& buffer) {
  QStringList lines;
  lines.reserve(buffer.Count());
  for (const std::string& line : buffer.Lines()) lines.append(FromLocal8Bit(line));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The handler's locals are destroyed before the error box opens, so a BusyScope in it has already
// released the controls. In nested use, as when a drop loads a file, the inner call reports the
// error and the outer one carries on.
template <typename Handler>
void TForm1::Guarded(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    dialogs_.ShowError(this, QString::fromLocal8Bit(error.what()));
  }
}

void TForm1::Button1Click() {
  Guarded([this] {
    QString fileName;
    if (dialogs_.Execute(*OpenDialog1, fileName)) LoadMasterFile(fileName);
  });
}

void TForm1::GenerateClick() {
  Guarded([this] {
    if (!masterLoaded_) {
      dialogs_.ShowMessage(this, QString::fromLatin1(kNoMasterMessage));
      return;
    }
    const std::string outputName = ToLocal8Bit(EditOuputName->text());
    if (std::string error; !CheckOutputName(outputName, error)) {
      dialogs_.ShowMessage(this, FromLocal8Bit(error));
      return;
    }
    // Taken only after both checks, and released on each way out of the handler, exceptions
    // included. Panel1 is in the list because Generate reads state_, which a change of target
    // would rewrite between its stages.
    const BusyScope busy(busy_, {Button1, Generate, Button2, Panel1});
    // The qualifier is needed: inside the class, plain Generate is the button.
    const GenerateResult result = kolvane::Generate(
        state_, memos_, outputName,
        [this](const std::string& text) { LabelStatus->setText(FromLocal8Bit(text)); });
    MemoGraph->setPlainText(JoinLines(memos_.MemoGraph));
    figureNames_ = result.figureNames;
    // The blocks are shown and the names kept even when saving failed, so the error box comes on
    // top of the new result.
    if (!result.saved) dialogs_.ShowError(this, FromLocal8Bit(result.error));
  });
}

void TForm1::RadioOpSysWinClick() { ApplyVocabulary(state_, kWindowsVocabulary); }

void TForm1::RadioOpSysUnClick() { ApplyVocabulary(state_, kUnixVocabulary); }

void TForm1::Button2Click() {
  Guarded([this] {
    if (Converting()) return;
    if (!RunScriptExists(state_)) {
      LabelStatus->setText(QString::fromLatin1(kNoScript));
      return;
    }
    FormLog->Clear();
    progress_.emplace(figureNames_);
    // ConversionEnded looks for the PDFs in this copy of the directory, the one the run started
    // with.
    runMasterDir_ = state_.MasterDir;
    // A member rather than a local, since the block must outlast this handler. Panel1 is left out:
    // the commands are built from state_ below, so a target picked during the run counts for the
    // next one.
    runBusy_ = std::make_unique<BusyScope>(
        busy_, std::initializer_list<QWidget*>{Button1, Generate, Button2});
    gauge_->SetProgress(0);
    LabelStatus->setText(QString::fromLatin1(kConverting));
    // Read before the commands start, so that it precedes whatever they write; MissingPdfs gets it
    // at the end.
    runStart_ = std::filesystem::file_time_type::clock::now();
    conversion_->Start(RunCommands(state_));
  });
}

void TForm1::ButtonLogClick() {
  FormLog->show();
  FormLog->raise();
  FormLog->activateWindow();
}

bool TForm1::Converting() const { return conversion_->IsRunning(); }

void TForm1::ConversionLine(const QByteArray& line) {
  Guarded([&] {
    const std::string text = line.toStdString();
    FormLog->AppendLine(QString::fromLocal8Bit(line), IsLatexErrorLine(text));
    // Every line reaches the log, but only one that ReadLine accepts moves the status and the
    // gauge. Without progress_, as after a stop, the line is just logged.
    if (!progress_ || !progress_->ReadLine(text)) return;
    LabelStatus->setText(QString::fromLatin1(kConverting) + QLatin1Char(' ') +
                         FromLocal8Bit(progress_->Figure()));
    gauge_->SetProgress(progress_->Percent());
  });
}

void TForm1::ConversionEnded() {
  Guarded([this] {
    // Released first, so that the controls come back even if the check below throws.
    runBusy_.reset();
    progress_.reset();
    // Loading a file clears the names, so a run without a Generate since then has nothing to count
    // and leaves the gauge as it is.
    if (figureNames_.empty()) {
      LabelStatus->setText(QString::fromLatin1(kConversionFinished));
    } else {
      const std::vector<std::string> missing = MissingPdfs(runMasterDir_, figureNames_, runStart_);
      const size_t total = figureNames_.size();
      const size_t made = total - missing.size();
      LabelStatus->setText(QStringLiteral("%1 of %2 figure PDFs made.").arg(made).arg(total));
      // Integer division rounds down: 7 of 8 gives 87 and 199 of 200 gives 99, so 100 appears only
      // when nothing is missing. The total is not zero in this branch.
      gauge_->SetProgress(static_cast<int>(made * 100 / total));
      QStringList pdfs;
      for (const std::string& pdf : missing)
        pdfs.append(QDir::toNativeSeparators(FromLocal8Bit(pdf)));
      FormLog->SetMissing(pdfs);
      if (!missing.empty()) {
        FormLog->ShowFirstError();
        ButtonLogClick();
      }
    }
  });
  // Outside Guarded, so listeners hear of the end even when the check failed with an error box.
  emit ConversionFinished();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (Converting()) {
    if (!dialogs_.Ask(this, QString::fromLatin1(kStopQuestion))) {
      event->ignore();
      return;
    }
    // Takes over the clean-up of ConversionEnded without counting PDFs, as a stopped run has no
    // full result.
    conversion_->Stop();
    runBusy_.reset();
    progress_.reset();
    LabelStatus->setText(QString::fromLatin1(kConversionStopped));
  }
  FormLog->close();
  event->accept();
}

void TForm1::HandleDropFiles(const QList<QUrl>& urls) {
  // Checked here as well as in dragEnterEvent, since a job may begin while a drag is already over
  // the window.
  if (busy_) return;
  Guarded([&] {
    for (const QUrl& url : urls) {
      if (!url.isLocalFile()) continue;
      const QString fileName = url.toLocalFile();
      const std::string name = ToLocal8Bit(fileName);
      if (HasLatexSuffix(name)) {
        LoadMasterFile(fileName);
        // For notes.txt, a.tex, b.tex the user gets a message about notes.txt, a.tex is loaded and
        // b.tex is not looked at.
        return;
      }
      dialogs_.ShowMessage(this, FromLocal8Bit(NotLatexMessage(name)));
    }
  });
}

void TForm1::LoadMasterFile(const QString& name) {
  Guarded([&] {
    // Qt names files with "/" on every system; Windows users and the shell write "\" there.
    const QString fileName = QDir::toNativeSeparators(name);
    // A file that cannot be read leaves the buffer empty but keeps the directory, the shown
    // path and the status of the file loaded before.
    std::string error;
    if (!kolvane::LoadMasterFile(ToLocal8Bit(fileName), memos_.MemMasterFile, state_.MasterDir,
                                 error)) {
      dialogs_.ShowError(this, FromLocal8Bit(error));
      return;
    }
    masterLoaded_ = true;
    // The names belong to the earlier document; kept, they would make the next run count that
    // document's PDFs.
    figureNames_.clear();
    Edit1->setText(fileName);
    LabelStatus->setText(QStringLiteral("File loaded."));
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!busy_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  HandleDropFiles(urls);
}

}  // namespace kolvane
