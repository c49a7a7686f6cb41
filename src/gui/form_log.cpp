/*
 * Builds the log dialog and keeps, beside the text, the block numbers of its error lines.
 * AppendLine writes a line and records its number if it is an error; NextErrorClick turns such a
 * number back into a block and selects it. The numbers stay right because the dialog adds lines at
 * the end and Clear empties text and numbers together.
 */
#include "form_log.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kolvane {
namespace {

const QColor kErrorColor{192, 0, 0};

}  // namespace

TFormLog::TFormLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLog"));
  setWindowTitle(QStringLiteral("Conversion log"));
  setModal(false);

  LabelMissing = new QLabel(QStringLiteral("Not produced:"), this);
  LabelMissing->setObjectName(QStringLiteral("LabelMissing"));
  ListMissing = new QListWidget(this);
  ListMissing->setObjectName(QStringLiteral("ListMissing"));
  ListMissing->setMaximumHeight(ListMissing->fontMetrics().height() * 6);

  MemoLog = new QPlainTextEdit(this);
  MemoLog->setObjectName(QStringLiteral("MemoLog"));
  MemoLog->setReadOnly(true);
  MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  ButtonNextError = new QPushButton(QStringLiteral("Next error"), this);
  ButtonNextError->setObjectName(QStringLiteral("ButtonNextError"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("ButtonClose"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonNextError);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelMissing);
  layout->addWidget(ListMissing);
  // The stretch of 1 gives the log the height that the other rows do not need.
  layout->addWidget(MemoLog, 1);
  layout->addLayout(buttons);

  connect(ButtonNextError, &QPushButton::clicked, this, &TFormLog::NextErrorClick);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(640, 420);
  // Comes last because it uses the widgets made above; it leaves the button disabled and the list
  // of PDFs hidden.
  Clear();
}

void TFormLog::Clear() {
  MemoLog->clear();
  errorLines_.clear();
  ButtonNextError->setEnabled(false);
  SetMissing({});
}

void TFormLog::AppendLine(const QString& line, bool error) {
  MemoLog->appendPlainText(line);
  if (!error) return;
  // The text just appended ends in the last block, so `line` is expected to be a single line.
  QTextCursor cursor(MemoLog->document()->lastBlock());
  cursor.select(QTextCursor::BlockUnderCursor);
  QTextCharFormat format;
  format.setForeground(kErrorColor);
  format.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(format);
  errorLines_.append(MemoLog->document()->lastBlock().blockNumber());
  ButtonNextError->setEnabled(true);
}

void TFormLog::SetMissing(const QStringList& pdfs) {
  ListMissing->clear();
  ListMissing->addItems(pdfs);
  LabelMissing->setVisible(!pdfs.isEmpty());
  ListMissing->setVisible(!pdfs.isEmpty());
}

void TFormLog::ShowFirstError() {
  // Also drops a selection, so that an error in the very first block is found too.
  MemoLog->moveCursor(QTextCursor::Start);
  NextErrorClick();
}

void TFormLog::NextErrorClick() {
  if (errorLines_.isEmpty()) return;
  const QTextCursor at = MemoLog->textCursor();
  // With a selection the cursor's own line has been visited and the search goes on below it;
  // without one that line still counts. For errors in blocks 0 and 5, a cursor at the start gives
  // -1 and selects 0, the next press gives 0 and selects 5, and the one after finds nothing beyond
  // 5 and returns to 0.
  const int current = at.hasSelection() ? at.blockNumber() : at.blockNumber() - 1;
  int target = errorLines_.front();
  // The numbers are in ascending order, as lines are added at the end, so the first one past
  // `current` is the nearest.
  for (const int line : errorLines_) {
    if (line > current) {
      target = line;
      break;
    }
  }
  QTextCursor cursor(MemoLog->document()->findBlockByNumber(target));
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  MemoLog->setTextCursor(cursor);
  MemoLog->centerCursor();
}

}  // namespace kolvane
