#pragma once

#include <QProgressBar>

#include "generate/host.h"

namespace kolvane {

/// The core's progress gauge shown on a progress bar.
///
/// The figure scan reports its percentage at every character, so a value that does not change
/// costs one comparison and never reaches the widget.
class ProgressBarGauge final : public Gauge {
 public:
  explicit ProgressBarGauge(QProgressBar& bar) : bar_(bar), shown_(bar.value()) {}

  void SetProgress(int percent) override {
    if (percent == shown_) return;
    shown_ = percent;
    bar_.setValue(percent);  // repaints at once, so the bar moves while the scan runs
  }

 private:
  QProgressBar& bar_;
  int shown_;
};

}  // namespace kolvane
