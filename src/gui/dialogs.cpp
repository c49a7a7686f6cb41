#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kolvane {
namespace {

// The program's own name, as message boxes of the original tool were titled; it is kept out
// of the application's display name, which Qt would append to the window caption.
const QString kMessageTitle = QStringLiteral("Kolvane");

}  // namespace

void QtDialogs::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kMessageTitle, text);
}

void QtDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kMessageTitle, text);
}

bool QtDialogs::Execute(QFileDialog& dialog, QString& fileName) {
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  fileName = chosen.first();
  return true;
}

bool QtDialogs::Ask(QWidget* parent, const QString& question) {
  return QMessageBox::question(parent, kMessageTitle, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace kolvane
