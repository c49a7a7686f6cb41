#pragma once

#include <cstdint>

#include "generate/host.h"

namespace kolvane {

/// The harvest's progress on the process-wide gauge: the share of the text the scan has reached,
/// `Position` of `total`, in whole percents truncated toward zero. The gauge is told each value
/// the scan reaches, once, in order, and nothing in between; so a scan that steps over a run of
/// characters at once tells the gauge what a scan stopping on each of them would have told it.
class ScanGauge {
 public:
  explicit ScanGauge(int32_t total);

  /// The scan stands on `position`, having skipped what lies after the last position it stood on.
  void JumpTo(int32_t position) {
    if (position >= next_) Tell(position);
  }
  /// The scan has stood on every position from the last one through `position`.
  void RunTo(int32_t position) {
    if (position >= next_) TellRun(position);
  }

 private:
  int Percent(int64_t position) const;
  /// The first position whose percentage is `percent` or more.
  int64_t FirstAt(int percent) const;
  void Tell(int32_t position);
  void TellRun(int32_t position);

  Gauge* gauge_;
  int32_t total_;
  int64_t next_ = 0;  // the first position whose percentage the gauge has not been told
};

}  // namespace kolvane
