#include "docbuild/plan.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(PlanTest, TargetIsWherePdflatexLooks) {
  struct Case {
    const char* written;
    const char* resolved;
    const char* target;
  } cases[] = {
      {"bode", "figs//bode.eps", "figs/bode.pdf"},
      {"figs/bode.eps", "figs/bode.eps", "figs/bode-eps-converted-to.pdf"},
      {"plot", "plot.ps", "plot.pdf"},
      {"a.b/plot.v2", "a.b/plot.v2.eps", "a.b/plot.v2.pdf"},
      {"scan", "scan.eps.gz", "scan.pdf"},
      {"my figs/x y", "my figs/x y.eps", "my figs/x y.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(c.target, TargetPdfFor(c.written, c.resolved));
  }
}

}  // namespace
}  // namespace kolvane
