/*
 * Runs a build on a worker thread and hands its progress and result back as calls queued to the
 * object's own thread. Each Start takes a fresh Cancellation and a new run number, and the last
 * queued call of a run joins the thread before it emits the result. No lock guards running_, so
 * Start, Cancel and Stop belong on the object's thread.
 */
#include "build_process.h"

#include <QMetaObject>
#include <utility>

namespace kolvane {

BuildProcess::BuildProcess(ProcessRunner& runner, QObject* parent)
    : QObject(parent), runner_(runner) {}

BuildProcess::~BuildProcess() { Stop(); }

template <typename Post>
void BuildProcess::Deliver(std::uint64_t run, Post post) {
  QMetaObject::invokeMethod(
      this,
      [this, run, post = std::move(post)]() mutable {
        // Tested on delivery, not on posting, because Stop may come in between.
        if (running_ && run == run_) post();
      },
      Qt::QueuedConnection);
}

void BuildProcess::Start(BuildOptions options, bool typeset) {
  if (running_) return;
  cancel_ = std::make_unique<Cancellation>();
  options.cancel = cancel_.get();
  const std::uint64_t run = ++run_;
  worker_ = std::thread([this, run, typeset, options = std::move(options)] {
    BuildEvents events;
    events.progress = [this, run](BuildStage stage, int done, int total) {
      Deliver(run, [this, stage, done, total] { emit Progress(stage, done, total); });
    };
    events.message = [this, run](const BuildMessage& message) {
      // Why each tool ran is for the command line's --explain; the log keeps what went wrong.
      if (message.kind == BuildMessage::Kind::kExplain) return;
      Deliver(run, [this, message] { emit Message(message); });
    };
    if (!typeset) {
      BuildResult result = Build(options, events, runner_);
      Deliver(run, [this, result = std::move(result)] {
        // Posted as the worker's last act: it is about to return.
        worker_.join();
        // Cleared before the signal, so a slot on Finished can call Start.
        running_ = false;
        emit Finished(result);
      });
      return;
    }
    TypesetResult result = BuildAndTypeset(options, events, runner_);
    Deliver(run, [this, result = std::move(result)] {
      worker_.join();
      running_ = false;
      emit Typeset(result);
      emit Finished(result.figures);
    });
  });
  running_ = true;
}

void BuildProcess::Cancel() {
  if (running_) cancel_->Request();
}

void BuildProcess::Stop() {
  if (!running_) return;
  // Cleared before the join, so that calls already queued are dropped.
  running_ = false;
  cancel_->Request();
  worker_.join();
}

}  // namespace kolvane
