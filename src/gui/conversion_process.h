#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "generate/conversion_run.h"
#include "platform/process_runner.h"

namespace kolvane {

/// Runs the commands of "Run!" one after another while the event loop goes on. The commands
/// are started through a ProcessRunner on a worker thread of its own; their lines come back to
/// this object's thread as queued signals, in the order written.
///
/// Each command's standard input is the null device, so a tool that stops to ask (latex at its
/// `?` prompt) reads end of file and goes on; its standard output and error arrive together as
/// lines. Results are not looked at: a command that fails or cannot start is followed by the
/// next one.
///
/// Every command runs under a Cancellation, so the runner keeps it apart from the tool's own
/// processes and stopping ends the programs the script started as well as its shell.
class ConversionProcess final : public QObject {
  Q_OBJECT

 public:
  /// `runner` starts the commands and must outlive this object.
  explicit ConversionProcess(ProcessRunner& runner = SystemRunner(), QObject* parent = nullptr);
  /// Stops a run still going, as `Stop` does.
  ~ConversionProcess() override;
  ConversionProcess(const ConversionProcess&) = delete;
  ConversionProcess& operator=(const ConversionProcess&) = delete;

  /// Starts `commands` one after another in the background and returns at once. Ignored while
  /// running.
  void Start(std::vector<RunCommand> commands);

  /// Ends the running command and everything it started, and starts no further one; returns
  /// once the command has ended. Nothing of this run is emitted afterwards, not even lines it
  /// wrote before, and `Finished` is not emitted.
  void Stop();

  /// True from `Start` until `Finished` is emitted or `Stop` is called.
  bool IsRunning() const { return running_; }

 signals:
  /// One line of output, without its line break, in the system's 8-bit encoding.
  void LineRead(const QByteArray& line);
  /// The last command has ended.
  void Finished();

 private:
  /// The worker's body: every one of `commands` in turn, until the last or until `cancel`.
  void RunAll(std::vector<RunCommand> commands, std::uint64_t run, const Cancellation& cancel);
  /// Ends the run whose worker is done, on this object's thread.
  void RunEnded(std::uint64_t run);
  /// False for what a worker posted for a run that was stopped or has ended since.
  bool Current(std::uint64_t run) const { return running_ && run == run_; }

  ProcessRunner& runner_;
  bool running_ = false;
  /// Counts the runs started; what a worker posts carries its run's count and is dropped when
  /// it arrives after that run was stopped.
  std::uint64_t run_ = 0;
  std::unique_ptr<Cancellation> cancel_;
  std::thread worker_;
};

}  // namespace kolvane
