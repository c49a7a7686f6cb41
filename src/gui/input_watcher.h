#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace kolvane {

/// Watches a list of files and says once that they changed when none has changed for a short
/// while: an editor's save, which may write, rename and touch a file in several steps, or a
/// `make` that rewrites several figures, gives one `Changed`.
///
/// A file that an editor replaces (written anew and renamed over the old one) is watched again
/// under its name once it is back.
class InputWatcher final : public QObject {
  Q_OBJECT

 public:
  explicit InputWatcher(QObject* parent = nullptr);

  /// Watches `files` instead of what was watched before; names of files not there are kept
  /// and watched once they appear.
  void Watch(const QStringList& files);

  /// Watches nothing and forgets a change not yet said.
  void Clear();

  /// Forgets a change not yet said and goes on watching.
  void Forget() { quiet_.stop(); }

  /// How long it waits after the last change.
  void SetQuietTime(int milliseconds) { quiet_.setInterval(milliseconds); }

  const QStringList& Files() const { return files_; }

 signals:
  void Changed();

 private:
  void FileChanged(const QString& file);
  void Settled();
  /// Watches every file of the list that is there and not yet watched; true when it found one.
  bool WatchThoseThere();

  QFileSystemWatcher watcher_;
  QStringList files_;
  QTimer quiet_;
};

}  // namespace kolvane
