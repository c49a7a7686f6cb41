#include "conversion_process.h"

#include <QMetaObject>
#include <functional>
#include <string_view>
#include <utility>

namespace kolvane {
namespace {

/// `command` as the command line route hands it over, with its output coming back as lines.
Program ProgramOf(const RunCommand& command) {
  Program program = ProgramFor(command);
  program.output = Program::Output::kLines;
  return program;
}

}  // namespace

ConversionProcess::ConversionProcess(ProcessRunner& runner, QObject* parent)
    : QObject(parent), runner_(runner) {}

ConversionProcess::~ConversionProcess() { Stop(); }

void ConversionProcess::Start(std::vector<RunCommand> commands) {
  if (running_) return;
  cancel_ = std::make_unique<Cancellation>();
  worker_ = std::thread(&ConversionProcess::RunAll, this, std::move(commands), ++run_,
                        std::cref(*cancel_));
  // Only now: a thread that could not be made leaves nothing running.
  running_ = true;
}

void ConversionProcess::RunAll(std::vector<RunCommand> commands, std::uint64_t run,
                               const Cancellation& cancel) {
  const LineSink post = [this, run](size_t, std::string_view line) {
    QByteArray text(line.data(), static_cast<qsizetype>(line.size()));
    QMetaObject::invokeMethod(
        this,
        [this, run, text = std::move(text)] {
          if (Current(run)) emit LineRead(text);
        },
        Qt::QueuedConnection);
  };
  for (const RunCommand& command : commands) {
    if (cancel.Requested()) return;
    runner_.RunOne(ProgramOf(command), &cancel, post);
  }
  QMetaObject::invokeMethod(
      this, [this, run] { RunEnded(run); }, Qt::QueuedConnection);
}

void ConversionProcess::RunEnded(std::uint64_t run) {
  if (!Current(run)) return;
  // The worker posted this as its last act: it is about to return.
  worker_.join();
  running_ = false;
  emit Finished();
}

void ConversionProcess::Stop() {
  if (!running_) return;
  running_ = false;
  cancel_->Request();
  worker_.join();
}

}  // namespace kolvane
