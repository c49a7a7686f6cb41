#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <thread>

#include "docbuild/build.h"
#include "docbuild/typeset.h"
#include "platform/process_runner.h"

namespace kolvane {

/// Runs the core's `Build`, or `BuildAndTypeset` as `kolvane build --pdf` does, on a worker
/// thread of its own while the event loop goes on. Its progress, messages and result come back
/// to this object's thread as queued signals.
///
/// The build runs under a Cancellation, so cancelling ends the TeX tools it started and
/// everything they started.
class BuildProcess final : public QObject {
  Q_OBJECT

 public:
  /// `runner` starts the TeX tools and must outlive this object.
  explicit BuildProcess(ProcessRunner& runner = SystemRunner(), QObject* parent = nullptr);
  /// Stops a build still going, as `Stop` does.
  ~BuildProcess() override;
  BuildProcess(const BuildProcess&) = delete;
  BuildProcess& operator=(const BuildProcess&) = delete;

  /// Starts a build with `options` (its `cancel` is this object's own), and with `typeset`
  /// the document's pdflatex runs after it, and returns at once. Ignored while a build runs.
  void Start(BuildOptions options, bool typeset = false);

  /// Asks the running build to end its tools and stop; `Finished` follows with `cancelled`.
  void Cancel();

  /// Ends the running build and returns once it has ended; nothing of it is emitted afterwards.
  void Stop();

  /// True from `Start` until `Finished` is emitted or `Stop` is called.
  bool IsRunning() const { return running_; }

 signals:
  void Progress(kolvane::BuildStage stage, int done, int total);
  void Message(const kolvane::BuildMessage& message);
  /// A run with `typeset` ended: what pdflatex did; `Finished` follows with its figures.
  void Typeset(const kolvane::TypesetResult& result);
  void Finished(const kolvane::BuildResult& result);

 private:
  /// Runs `post` on this object's thread unless the build `run` was stopped meanwhile.
  template <typename Post>
  void Deliver(std::uint64_t run, Post post);

  ProcessRunner& runner_;
  bool running_ = false;
  std::uint64_t run_ = 0;  // what a worker posts for a stopped run is dropped
  std::unique_ptr<Cancellation> cancel_;
  std::thread worker_;
};

}  // namespace kolvane

Q_DECLARE_METATYPE(kolvane::BuildStage)
Q_DECLARE_METATYPE(kolvane::BuildMessage)
Q_DECLARE_METATYPE(kolvane::BuildResult)
Q_DECLARE_METATYPE(kolvane::TypesetResult)
