#pragma once

#include <QByteArray>
#include <QObject>
#include <vector>

#include "generate/conversion_run.h"

class QProcess;

namespace kolvane {

/// Runs the commands of "Run!" one after another in child processes while the event loop goes
/// on. Each command's standard input is the null device, so a tool that stops to ask (latex at
/// its `?` prompt) reads end of file and goes on; its output and errors arrive as lines, in
/// the order written. Results are not looked at: a command that fails or cannot start is
/// followed by the next one.
///
/// On POSIX hosts every command runs in a process group of its own, so that stopping ends the
/// programs the script started as well as its shell.
class ConversionProcess final : public QObject {
  Q_OBJECT

 public:
  explicit ConversionProcess(QObject* parent = nullptr);
  ~ConversionProcess() override;
  ConversionProcess(const ConversionProcess&) = delete;
  ConversionProcess& operator=(const ConversionProcess&) = delete;

  /// Starts the first of `commands`; the others follow as each ends. Ignored while running.
  void Start(std::vector<RunCommand> commands);

  /// Ends the running command and everything it started, and starts no further one; returns
  /// once the command has ended. `Finished` is not emitted.
  void Stop();

  bool IsRunning() const { return running_; }

 signals:
  /// One line of output, without its line break, in the system's 8-bit encoding.
  void LineRead(const QByteArray& line);
  /// The last command has ended.
  void Finished();

 private:
  void StartNext();
  void ReadOutput(bool flush);
  void CommandEnded();

  QProcess* process_;
  std::vector<RunCommand> commands_;
  size_t next_ = 0;
  bool running_ = false;
  QByteArray pending_;
};

}  // namespace kolvane
