#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace kolvane {

/// The modal windows the main window opens: message boxes, a yes-or-no question and the
/// open-file dialog.
///
/// Abstract so that tests answer them ahead of time and never block; `QtDialogs` shows the real
/// ones.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// Shows `text` in a message box and returns when the user has closed it.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;

  /// Shows a failure (a file that could not be read or written) as an error box and returns
  /// when the user has closed it.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;

  /// Runs `dialog`; true, with `fileName` set, when the user confirmed a name.
  virtual bool Execute(QFileDialog& dialog, QString& fileName) = 0;

  /// Asks `question` with the answers Yes and No; true for Yes.
  virtual bool Ask(QWidget* parent, const QString& question) = 0;
};

class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool Execute(QFileDialog& dialog, QString& fileName) override;
  bool Ask(QWidget* parent, const QString& question) override;
};

}  // namespace kolvane
