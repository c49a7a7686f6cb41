#pragma once

// Master files for the differential tests: random mixes of the tokens the scanner reacts to,
// a set of hand-written tricky documents, and a shrinker that cuts a failing document down to a
// small reproducer.

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kolvane::differential {

using Lines = std::vector<std::string>;

struct Document {
  std::string label;
  Lines lines;
};

/// Shows a document in test failures by its label.
void PrintTo(const Document& document, std::ostream* out);

/// The lines of `text`, split at every "\n"; the empty text gives no line at all, and a text
/// ending in "\n" ends with an empty line.
Lines SplitLines(const std::string& text);

/// `lines` as a C++ initializer list with every control character and backslash escaped, so
/// that a failing document can be pasted into a test as it is.
std::string Printable(const Lines& lines);
std::string Printable(const std::string& text);

/// A deterministic source of choices; the same seed gives the same documents on every
/// standard library, since only the engine's raw output is used.
class Chooser {
 public:
  explicit Chooser(uint32_t seed) : engine_(seed) {}
  /// A number from 0 to `count` - 1.
  size_t Below(size_t count) { return static_cast<size_t>(engine_() % count); }
  bool OneIn(size_t count) { return Below(count) == 0; }
  const std::string& Pick(const std::vector<std::string>& options) {
    return options[Below(options.size())];
  }

 private:
  std::mt19937 engine_;
};

/// A random master file: usually a preamble, some form of "\begin{document}" and a body of
/// figures, text and comments; sometimes a soup of the same tokens in any order.
Lines RandomDocument(Chooser& chooser);

/// A figure name of the kinds documents hold: directories in both separators, blanks, the
/// characters a shell or the Windows interpreter treats specially.
std::string RandomFigureName(Chooser& chooser);

/// Documents written by hand around the rules that are easiest to get wrong.
const std::vector<Document>& TrickyDocuments();

/// Removes whole lines, then single characters, from `lines` for as long as `fails` holds.
Lines Shrink(Lines lines, const std::function<bool(const Lines&)>& fails);

}  // namespace kolvane::differential
