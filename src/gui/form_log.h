#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kolvane {

/// The window that keeps the output of the last conversion and lists the figure PDFs it did
/// not make. It is not modal: the main window opens it at the end of a run that missed a PDF,
/// and on demand. LaTeX's error lines stand out in the output, and "Next error" goes from one
/// to the next.
class TFormLog final : public QDialog {
  Q_OBJECT

 public:
  explicit TFormLog(QWidget* parent = nullptr);

  /// Empties the output and the list, for a new run.
  void Clear();

  /// Adds one line of output; `error` marks it as one of LaTeX's error lines.
  void AppendLine(const QString& line, bool error);

  /// Lists the PDFs a run did not make; the list shows only when there are some.
  void SetMissing(const QStringList& pdfs);

  /// Selects the next error line after the cursor, from the top again after the last one.
  void NextErrorClick();

  /// Selects the first error line, if there is one.
  void ShowFirstError();

  QLabel* LabelMissing;
  QListWidget* ListMissing;
  QPlainTextEdit* MemoLog;
  QPushButton* ButtonNextError;

 private:
  QList<int> errorLines_;  // block numbers in MemoLog
};

}  // namespace kolvane
