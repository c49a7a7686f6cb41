/*
 * Turns scan positions into whole percentages for the gauge, driven by next_, the threshold that
 * the header's inline checks compare with and that each report moves on.
 */
#include "generate/scan_gauge.h"

#include <limits>

namespace kolvane {

ScanGauge::ScanGauge(int32_t total) : gauge_(ProgressGauge()), total_(total) {
  // No int32_t position reaches this threshold, so a null gauge is never called and Percent never
  // divides by zero.
  if (gauge_ == nullptr || total_ <= 0) next_ = std::numeric_limits<int64_t>::max();
}

int ScanGauge::Percent(int64_t position) const {
  return static_cast<int>(static_cast<double>(position) / static_cast<double>(total_) * 100.0);
}

int64_t ScanGauge::FirstAt(int percent) const {
  // The quotient is a first guess that the loops settle with Percent itself: total 7 and percent
  // 15 give 1, which is 14 percent, so 2 is returned.
  int64_t position = static_cast<int64_t>(percent) * total_ / 100;
  while (position > 0 && Percent(position - 1) >= percent) --position;
  while (Percent(position) < percent) ++position;
  return position;
}

void ScanGauge::Tell(int32_t position) {
  const int percent = Percent(position);
  gauge_->SetProgress(percent);
  next_ = FirstAt(percent + 1);
}

void ScanGauge::TellRun(int32_t position) {
  // Below 100 characters a step can pass over a whole percentage: only those reached are told.
  while (next_ <= position) {
    const int percent = Percent(next_);
    gauge_->SetProgress(percent);
    next_ = FirstAt(percent + 1);
  }
}

}  // namespace kolvane
