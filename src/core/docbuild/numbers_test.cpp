#include "docbuild/numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>
#include <vector>

namespace kolvane {
namespace {

/// A locale whose decimal point is a comma set for numbers while the object lives, as the
/// window has one where Qt takes the user's; `set` is false where none is installed.
struct CommaLocale {
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de-DE", "German"}) {
      if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
      if (std::string(std::localeconv()->decimal_point) == ",") {
        set = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, "C");
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool set = false;
};

TEST(NumbersTest, NumberTextToAHundredthInFixedForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.50"},
      {0, "0.00"},
      {-3.14159, "-3.14"},
      {99.999, "100.00"},
      // TeX reads no exponent.
      {1234567.0, "1234567.00"},
      {1e-7, "0.00"},
      // The double's own value decides, a tie goes to the even digit: the boxes of PDFs
      // already written hold these bytes.
      {1.005, "1.00"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      // PostScript, PDF and TeX read it as 0.
      {-0.0, "-0.00"},
      {-0.004, "-0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, NumberText(c.value));
  }
}

TEST(NumbersTest, ReadNumbersTakesExactlyTheCountAndTrailingBlanks) {
  const struct {
    const char* text;
    size_t count;
    bool read;
    std::vector<double> values;
  } cases[] = {
      {"0 -12.5 612 792", 4, true, {0, -12.5, 612, 792}},
      {"  1 2\t \r\n", 2, true, {1, 2}},
      // The forms a PDF's numbers take.
      {"+17 .5 4. -.25", 4, true, {17, 0.5, 4, -0.25}},
      {"1e2", 1, true, {100}},
      {"", 0, true, {}},
      {"", 1, false, {}},
      {"1 2", 3, false, {}},
      {"1 2 3", 2, false, {}},
      {"1 2pt", 2, false, {}},
      {"1,5 2", 2, false, {}},
      {"one 2", 2, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> values(c.count, -1);
    EXPECT_EQ(c.read, ReadNumbers(c.text, values));
    if (c.read) {
      EXPECT_EQ(c.values, values);
    }
  }
}

TEST(NumbersTest, WhateverTheLocale) {
  const CommaLocale locale;
  if (!locale.set) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ("12.50", NumberText(12.5));
  std::array<double, 2> values{};
  EXPECT_TRUE(ReadNumbers("12.5 -0.75", values));
  EXPECT_EQ((std::array<double, 2>{12.5, -0.75}), values);
  EXPECT_FALSE(ReadNumbers("12,5 1", values));
}

}  // namespace
}  // namespace kolvane
