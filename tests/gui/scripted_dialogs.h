#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "dialogs.h"

namespace kolvane::test {

/// Dialogs answered ahead of time: every message, error and question is recorded instead of
/// shown, the file dialog returns `nextFileName` once (cancels when there is none), and a
/// question gets `nextAnswer` once (No when there is none).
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
  bool Ask(QWidget*, const QString& question) override {
    questions.append(question);
    if (whileShown) whileShown();
    return std::exchange(nextAnswer, std::nullopt).value_or(false);
  }

  QStringList messages;
  QStringList errors;
  QStringList questions;
  std::optional<QString> nextFileName;
  std::optional<bool> nextAnswer;
  /// Runs while a message or error box would be open, as the user's moment to act.
  std::function<void()> whileShown;
};

}  // namespace kolvane::test
