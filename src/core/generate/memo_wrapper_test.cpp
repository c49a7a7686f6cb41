/*
 * Moves a cursor over small memos and compares its position, line and column with worked values.
 * Next and GoTo are first tested apart on the lines "ab", "" and "c". Later a longer walk with
 * more empty lines checks that both agree on every stop.
 */
#include "generate/memo_wrapper.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

using test::Buffer;

struct Triple {
  int32_t position, line, column;
  bool operator==(const Triple&) const = default;
};

Triple At(const MemoWrapper& cursor) {
  Triple t{};
  cursor.GetPosition(t.position, t.line, t.column);
  return t;
}

// GoogleTest finds this overload by argument-dependent lookup and prints a failed triple readably
// instead of as raw bytes.
void PrintTo(const Triple& t, std::ostream* os) {
  *os << "(" << t.position << ", " << t.line << ", " << t.column << ")";
}

// The three lines "ab", "" and "c".
TEST(MemoWrapperTest, WorkedExampleWalk) {
  const LineBuffer memo = Buffer({"ab", "", "c"});
  MemoWrapper cursor(memo);
  EXPECT_EQ(5, cursor.GetTotalLength());
  EXPECT_EQ((Triple{0, 0, 0}), At(cursor));
  EXPECT_EQ('a', cursor.CurrentChar());
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ((Triple{1, 0, 1}), At(cursor));
  EXPECT_EQ('b', cursor.CurrentChar());
  ASSERT_TRUE(cursor.Next());
  // Position jumps from 1 to 3 because the break after "ab" is counted at 2 but is no stop.
  EXPECT_EQ((Triple{3, 1, 0}), At(cursor));
  EXPECT_EQ('\0', cursor.CurrentChar());
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ((Triple{4, 2, 0}), At(cursor));
  EXPECT_EQ('c', cursor.CurrentChar());
  EXPECT_FALSE(cursor.Next());
  // At the end of the text the cursor stands at the end of the last line.
  EXPECT_EQ((Triple{5, 2, 1}), At(cursor));
}

TEST(MemoWrapperTest, WorkedExampleGoTo) {
  const LineBuffer memo = Buffer({"ab", "", "c"});
  struct Case {
    int32_t line, column;
    bool result;
    Triple after;
  } cases[] = {
      {2, 0, true, {4, 2, 0}},  {0, 1, true, {1, 0, 1}},  {1, 0, false, {3, 1, 0}},
      {0, 5, false, {0, 0, 0}}, {3, 0, false, {5, 2, 1}}, {7, 4, false, {5, 2, 1}},
      {0, 2, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "GoTo(" << c.line << ", " << c.column << ")");
    MemoWrapper cursor(memo);
    cursor.Next();  // start somewhere else
    EXPECT_EQ(c.result, cursor.GoTo(c.line, c.column));
    EXPECT_EQ(c.after, At(cursor));
  }
  MemoWrapper cursor(memo);
  cursor.GoTo(3, 0);
  EXPECT_EQ('\0', cursor.CurrentChar());
}

TEST(MemoWrapperTest, TotalLengthOfSmallMemos) {
  // The total is all characters plus one for each break between lines: "abc" and "de" give 3 + 1 +
  // 2 = 6.
  struct Case {
    LineBuffer memo;
    int32_t total;
  } cases[] = {
      {Buffer({}), 0},    {Buffer({""}), 0},          {Buffer({"", ""}), 1},
      {Buffer({"x"}), 1}, {Buffer({"abc", "de"}), 6},
  };
  for (const Case& c : cases) {
    MemoWrapper cursor(c.memo);
    EXPECT_EQ(c.total, cursor.GetTotalLength());
  }
}

TEST(MemoWrapperTest, MemoWithoutLines) {
  const LineBuffer memo;
  MemoWrapper cursor(memo);
  EXPECT_FALSE(cursor.Next());
  EXPECT_EQ((Triple{0, 0, 0}), At(cursor));
  EXPECT_FALSE(cursor.GoTo(0, 0));
  EXPECT_EQ((Triple{0, 0, 0}), At(cursor));
  EXPECT_EQ('\0', cursor.CurrentChar());
}

TEST(MemoWrapperTest, SingleCharacterLine) {
  const LineBuffer memo = Buffer({"Q"});
  MemoWrapper cursor(memo);
  EXPECT_EQ('Q', cursor.CurrentChar());  // case is kept
  EXPECT_FALSE(cursor.Next());
  EXPECT_EQ((Triple{1, 0, 1}), At(cursor));
}

TEST(MemoWrapperTest, WalkVisitsEveryStopInOrderAndAgreesWithGoTo) {
  const LineBuffer memo = Buffer({"", "xy", "", "", "z", "uvw", ""});
  MemoWrapper walker(memo);
  std::string seen;
  int32_t stops = 0;
  do {
    const Triple here = At(walker);
    MemoWrapper placed(memo);
    placed.GoTo(here.line, here.column);
    EXPECT_EQ(here, At(placed));
    // A dot marks the stop on an empty line, where CurrentChar would add a NUL.
    seen += walker.OnCharacter() ? walker.CurrentChar() : '.';
    ++stops;
  } while (walker.Next());
  EXPECT_EQ(".xy..zuvw.", seen);
  // Four empty lines and six characters.
  EXPECT_EQ(10, stops);
  // The last line is empty, so its one stop is already the end: 6 characters and 6 breaks,
  // position 12.
  EXPECT_EQ(walker.GetTotalLength(), At(walker).position);
}

}  // namespace
}  // namespace kolvane
