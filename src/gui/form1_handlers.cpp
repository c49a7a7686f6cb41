#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "form1.h"
#include "loader.h"
#include "qt_strings.h"
#include "run.h"

namespace kolvane {
namespace {

constexpr const char* kNoMasterMessage = "No LaTeX file loaded!";

/// Disables `controls` and raises `busy` for its lifetime, then gives every control back the
/// state it had, so that "Run!" stays disabled when start-up disabled it.
class BusyScope {
 public:
  BusyScope(bool& busy, std::initializer_list<QWidget*> controls) : busy_(busy) {
    busy_ = true;
    for (QWidget* control : controls) {
      saved_.emplace_back(control, control->isEnabled());
      control->setEnabled(false);
    }
  }
  ~BusyScope() {
    for (const auto& [control, enabled] : saved_) control->setEnabled(enabled);
    busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
  std::vector<std::pair<QWidget*, bool>> saved_;
};

QString JoinLines(const LineBuffer& buffer) {
  QStringList lines;
  lines.reserve(buffer.Count());
  for (const std::string& line : buffer.Lines()) lines.append(FromLocal8Bit(line));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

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
    const BusyScope busy(busy_, {Button1, Generate, Button2, Panel1});
    const GenerateResult result = kolvane::Generate(
        state_, memos_, outputName,
        [this](const std::string& text) { LabelStatus->setText(FromLocal8Bit(text)); });
    MemoGraph->setPlainText(JoinLines(memos_.MemoGraph));
    if (!result.saved) dialogs_.ShowError(this, FromLocal8Bit(result.error));
  });
}

void TForm1::RadioOpSysWinClick() { ApplyVocabulary(state_, kWindowsVocabulary); }

void TForm1::RadioOpSysUnClick() { ApplyVocabulary(state_, kUnixVocabulary); }

void TForm1::Button2Click() {
  Guarded([this] { RunConversion(state_); });
}

void TForm1::HandleDropFiles(const QList<QUrl>& urls) {
  if (busy_) return;
  Guarded([&] {
    for (const QUrl& url : urls) {
      if (!url.isLocalFile()) continue;
      const QString fileName = url.toLocalFile();
      const std::string name = ToLocal8Bit(fileName);
      if (HasLatexSuffix(name)) {
        LoadMasterFile(fileName);
        return;
      }
      dialogs_.ShowMessage(this, FromLocal8Bit(NotLatexMessage(name)));
    }
  });
}

void TForm1::LoadMasterFile(const QString& fileName) {
  Guarded([&] {
    // A file that cannot be read leaves the buffer empty but keeps the directory, the shown
    // path and the status of the file loaded before.
    std::string error;
    if (!kolvane::LoadMasterFile(ToLocal8Bit(fileName), memos_.MemMasterFile, state_.MasterDir,
                                 error)) {
      dialogs_.ShowError(this, FromLocal8Bit(error));
      return;
    }
    masterLoaded_ = true;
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
