#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane {

/// A runner that starts every program through another and notes which tools did start, so that
/// the command's last line can name them ("latex, dvips, gs ran") without the build keeping count.
class ToolTally : public ProcessRunner {
 public:
  explicit ToolTally(ProcessRunner& inner) : inner_(inner) {}

  std::vector<ProgramResult> Run(const std::vector<Program>& programs,
                                 const Cancellation* cancel = nullptr,
                                 const LineSink& lines = {}) override;

  /// Each tool that started, in the order of its first start; Ghostscript is "gs" under every
  /// name it has. A program not found on PATH never started.
  std::vector<std::string> Tools() const;

 private:
  ProcessRunner& inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> tools_;
};

/// The tool a program is: its file name without directory or extension, "gs" for Windows's
/// gswin64c and gswin32c.
std::string ToolName(const Program& program);

}  // namespace kolvane
