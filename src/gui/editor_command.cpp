/*
 * Splits an editor command into words first and then replaces the placeholders in them, so a file
 * name with spaces stays one argument.
 */
#include "editor_command.h"

#include <QProcess>

namespace kolvane {

QStringList EditorArguments(const QString& command, const QString& file, int line) {
  QStringList words = QProcess::splitCommand(command);
  bool namesFile = false;
  for (QString& word : words) {
    QString expanded;
    for (qsizetype i = 0; i < word.size(); ++i) {
      const QChar next = i + 1 < word.size() ? word[i + 1] : QChar();
      // A % that ends a word has no next character and stays a plain %.
      if (word[i] != QLatin1Char('%') || next.isNull()) {
        expanded += word[i];
      } else if (next == QLatin1Char('f')) {
        expanded += file;
        namesFile = true;
        ++i;
      } else if (next == QLatin1Char('l')) {
        expanded += QString::number(line);
        ++i;
      } else if (next == QLatin1Char('%')) {
        expanded += QLatin1Char('%');
        // Skipping the second % makes %%f come out as %f, not as the file.
        ++i;
      } else {
        expanded += word[i];
      }
    }
    word = expanded;
  }
  if (!words.isEmpty() && !namesFile) words.append(file);
  return words;
}

}  // namespace kolvane
