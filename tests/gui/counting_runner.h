#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane::test {

/// The system's runner, recording the programs it starts: the window starts them from worker
/// threads, so the record is locked.
class CountingRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation* cancel,
                                 const LineSink& lines) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const Program& program : programs) started_.push_back(program.argv);
    }
    return SystemRunner().Run(programs, cancel, lines);
  }

  /// How many programs started so far had `argument` among their arguments.
  int Count(const std::string& argument) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(started_.begin(), started_.end(), [&](const std::vector<std::string>& argv) {
          return std::find(argv.begin(), argv.end(), argument) != argv.end();
        }));
  }

  /// Ghostscript's drawings of thumbnails so far.
  int Drawings() { return Count("-sDEVICE=png16m"); }

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::string>> started_;
};

}  // namespace kolvane::test
