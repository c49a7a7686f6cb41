/*
 * Feeds the two text helpers of the dvips run a made-up kpathsea trace and compares what they
 * keep; neither needs dvips itself.
 */
#include "docbuild/dvips_run.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(DvipsRunTest, TheTraceNamesEveryFileReadOnceAndNothingElse) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths";
#else
  // Four files remain of these records. The others drop out for a null handle, a mode that writes
  // (w or r+), an empty name, a missing arrow, the name ls-R, being an fclose, or naming ./hdr.ps
  // a second time.
  const std::string trace =
      "kdebug:fopen(/usr/share/texmf/web2c/texmf.cnf, r) => 0x55ec61451d70\n"
      "kdebug:fopen(/var/lib/texmf/ls-R, r) => 0x55ec61451d70\n"
      // dvips's own text comes first on a line the trace goes on.
      "{/usr/share/texmf/dvips/config/config.ps}kdebug:fopen(/var/lib/config-paper.ps, r) => "
      "0x55\n"
      "kdebug:fopen(main.dvi.dvi, rb) => 0x0\n"
      "kdebug:fopen(missing.ps, rb) => (nil)\n"
      "kdebug:fopen(./hdr.ps, rb) => 0x55ec616b3570\n"
      "kdebug:fclose(0x55ec616b3570) => 0\n"
      "kdebug:fopen(figs/my, odd) => name.eps, r) => 0x55\n"
      "kdebug:fopen(./hdr.ps, rb) => 0x56\n"
      "kdebug:fopen(/doc/main.kolvane/main.ps, w) => 0x55\n"
      "kdebug:fopen(/doc/x.ps, r+) => 0x55\n"
      "kdebug:fopen(, r) => 0x55\n"
      "kdebug:fopen(no arrow\n";
  // The relative ./hdr.ps is joined to /doc and loses its dot. The odd name stays whole because
  // the last arrow and the last comma end it, not the first.
  EXPECT_EQ(
      (std::vector<std::string>{"/usr/share/texmf/web2c/texmf.cnf", "/var/lib/config-paper.ps",
                                "/doc/hdr.ps", "/doc/figs/my, odd) => name.eps"}),
      TracedReads(trace, "/doc"));
  EXPECT_EQ("{/a/config.ps}", UntracedPart("{/a/config.ps}kdebug:fopen(/b, r) => 0x1"));
  // Without a trace mark the search gives npos, and substr then takes the whole line.
  EXPECT_EQ("dvips: Could not find figure file x.eps; continuing.",
            UntracedPart("dvips: Could not find figure file x.eps; continuing."));
#endif
}

}  // namespace
}  // namespace kolvane
