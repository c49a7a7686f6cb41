#include "generate/scan_gauge.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace kolvane {
namespace {

using Values = std::vector<int>;

/// What a scan that tells the gauge at every stop shows, each value once.
Values EveryStop(const std::vector<int32_t>& stops, int32_t total) {
  Values values;
  for (const int32_t stop : stops) {
    const int v = static_cast<int>(static_cast<double>(stop) / static_cast<double>(total) * 100.0);
    if (values.empty() || values.back() != v) values.push_back(v);
  }
  return values;
}

TEST(ScanGaugeTest, TellsEachValueReachedOnceInOrder) {
  struct Case {
    int32_t total;
    int32_t from, to;  // a run over every stop between
  };
  // Texts shorter than a hundred characters pass over whole percentages in one step.
  for (const Case c : {Case{50, 0, 49}, Case{7, 2, 6}, Case{1000, 0, 999}, Case{333, 15, 300},
                       Case{2147483647, 2147483000, 2147483646}}) {
    SCOPED_TRACE(c.total);
    test::RecordingHost gauge;
    ScanGauge scan(c.total);
    scan.JumpTo(c.from);
    scan.RunTo(c.to);
    std::vector<int32_t> stops;
    for (int32_t s = c.from; s <= c.to && s >= c.from; ++s) stops.push_back(s);
    EXPECT_EQ(EveryStop(stops, c.total), gauge.values);
  }
}

TEST(ScanGaugeTest, AJumpTellsOnlyWhereItLands) {
  test::RecordingHost gauge;
  ScanGauge scan(200);
  scan.JumpTo(3);   // 1
  scan.RunTo(5);    // 2
  scan.JumpTo(50);  // 25: what a comment skipped is not told
  scan.JumpTo(51);  // still 25
  scan.RunTo(51);
  scan.RunTo(54);  // 26, 27
  EXPECT_EQ((Values{1, 2, 25, 26, 27}), gauge.values);
}

TEST(ScanGaugeTest, NoGaugeNoCalls) {
  ScanGauge scan(10);  // ProgressGauge is null here
  scan.JumpTo(0);
  scan.RunTo(9);
}

}  // namespace
}  // namespace kolvane
