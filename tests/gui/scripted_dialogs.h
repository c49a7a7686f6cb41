#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "dialogs.h"

namespace kolvane::test {

/// Dialogs answered ahead of time: every message and error is recorded instead of shown, and
/// the file dialog returns `nextFileName` once (cancels when there is none).
class ScriptedDialogs final : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override {
    messages.append(text);
    if (whileShown) whileShown();
  }
  void ShowError(QWidget*, const QString& text) override {
    errors.append(text);
    if (whileShown) whileShown();
  }
  bool Execute(QFileDialog&, QString& fileName) override {
    if (!nextFileName) return false;
    fileName = *std::exchange(nextFileName, std::nullopt);
    return true;
  }

  QStringList messages;
  QStringList errors;
  std::optional<QString> nextFileName;
  /// Runs while a message or error box would be open, as the user's moment to act.
  std::function<void()> whileShown;
};

}  // namespace kolvane::test
