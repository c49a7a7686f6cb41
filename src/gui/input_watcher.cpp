/*
 * Turns bursts of file system notices into one delayed signal. Notices start or restart a
 * single-shot timer, and its timeout emits Changed. WatchThoseThere mends the set of watches along
 * the way: it watches a listed file directly once it exists and the directory of one that does
 * not.
 */
#include "input_watcher.h"

#include <QFileInfo>
#include <QSet>

namespace kolvane {
namespace {

constexpr int kQuietMilliseconds = 400;

}  // namespace

InputWatcher::InputWatcher(QObject* parent) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMilliseconds);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &InputWatcher::FileChanged);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    // A directory also reports files that are not on the list, so its notice counts only when a
    // listed file has turned up.
    if (WatchThoseThere()) quiet_.start();
  });
  connect(&quiet_, &QTimer::timeout, this, &InputWatcher::Settled);
}

void InputWatcher::Watch(const QStringList& files) {
  Clear();
  files_ = files;
  files_.removeDuplicates();
  WatchThoseThere();
}

void InputWatcher::Clear() {
  quiet_.stop();
  // QFileSystemWatcher prints a warning when it is given an empty list.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  files_.clear();
}

void InputWatcher::FileChanged(const QString& file) {
  // A file replaced by a rename is a new one under the old name: its watch went with the old.
  watcher_.removePath(file);
  WatchThoseThere();
  quiet_.start();
}

void InputWatcher::Settled() {
  // A replaced file may have come back while the timer ran, so the watches are renewed before
  // anyone hears of the change.
  WatchThoseThere();
  emit Changed();
}

bool InputWatcher::WatchThoseThere() {
  const QStringList watchedList = watcher_.files();
  const QSet<QString> watched(watchedList.begin(), watchedList.end());
  QStringList missing, add;
  for (const QString& file : files_) {
    if (watched.contains(file)) continue;
    if (QFileInfo::exists(file)) {
      add.append(file);
    } else {
      missing.append(QFileInfo(file).absolutePath());
    }
  }
  if (!add.isEmpty()) watcher_.addPaths(add);
  // The directory of a file not there says when it appears.
  missing.removeDuplicates();
  for (const QString& dir : missing)
    if (!watcher_.directories().contains(dir) && QFileInfo(dir).isDir()) watcher_.addPath(dir);
  return !add.isEmpty();
}

}  // namespace kolvane
