// The core against the model on hand-written tricky master files and on thousands of random
// ones: the cursor, the searches, the brace reader, the preamble, the harvest and the scripts.

#include <gtest/gtest.h>

#include "compare.h"
#include "documents.h"

namespace kolvane::differential {
namespace {

class DifferentialTricky : public testing::TestWithParam<Document> {};

TEST_P(DifferentialTricky, CoreAgreesWithModel) {
  const Document& doc = GetParam();
  SCOPED_TRACE(Printable(doc.lines));
  for (const DocumentCheck& check : DocumentChecks()) {
    EXPECT_EQ("", check.run(doc.lines)) << check.name;
  }
}

std::string TestName(const testing::TestParamInfo<Document>& info) {
  std::string name;
  bool upper = true;
  for (char c : info.param.label) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, DifferentialTricky, testing::ValuesIn(TrickyDocuments()),
                         TestName);

/// Runs `check` on every input and reports, per check, how many inputs disagree and the first
/// of them shrunk to a small reproducer with what the two sides gave for it.
void ExpectAgreement(const std::string& name, const std::vector<Lines>& inputs,
                     const std::function<std::string(const Lines&)>& check) {
  size_t failures = 0;
  const Lines* first = nullptr;
  for (const Lines& input : inputs) {
    if (check(input).empty()) continue;
    if (failures++ == 0) first = &input;
  }
  if (first == nullptr) return;
  const Lines small = Shrink(*first, [&](const Lines& lines) { return !check(lines).empty(); });
  ADD_FAILURE() << name << ": " << failures << " of " << inputs.size()
                << " inputs disagree.\nSmallest reproducer: " << Printable(small) << "\n"
                << check(small);
}

std::vector<Lines> RandomDocuments(uint32_t seed, size_t count) {
  Chooser chooser(seed);
  std::vector<Lines> docs;
  for (size_t i = 0; i < count; ++i) docs.push_back(RandomDocument(chooser));
  return docs;
}

class DifferentialRandom : public testing::TestWithParam<DocumentCheck> {};

TEST_P(DifferentialRandom, CoreAgreesWithModelOnRandomDocuments) {
  static const std::vector<Lines> kDocs = RandomDocuments(20240601, 3000);
  ExpectAgreement(GetParam().name, kDocs, GetParam().run);
}

std::string CheckName(const testing::TestParamInfo<DocumentCheck>& check) {
  return check.param.name;
}

INSTANTIATE_TEST_SUITE_P(Checks, DifferentialRandom, testing::ValuesIn(DocumentChecks()),
                         CheckName);

TEST(DifferentialRandomNames, ScriptsAgreeOnRandomNameLists) {
  Chooser chooser(777);
  std::vector<Lines> lists;
  for (size_t i = 0; i < 400; ++i) {
    Lines names;
    const size_t count = chooser.Below(14);
    for (size_t j = 0; j < count; ++j) names.push_back(RandomFigureName(chooser));
    lists.push_back(names);
  }
  ExpectAgreement("scripts", lists, CompareScripts);
}

}  // namespace
}  // namespace kolvane::differential
