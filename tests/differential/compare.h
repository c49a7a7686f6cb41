#pragma once

// Runs the core and the model side by side. Every check is a pure function of its input that
// describes the first thing the two disagree on, or gives the empty text when they agree, so
// that a failing input can be shrunk and reported as it is.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "documents.h"

namespace kolvane::differential {

struct DocumentCheck {
  std::string name;
  std::function<std::string(const Lines&)> run;
};

inline void PrintTo(const DocumentCheck& check, std::ostream* out) { *out << check.name; }

/// The checks of one master file: the cursor, the two searches, the brace reader, the preamble,
/// the harvest and the scripts for the harvested names.
const std::vector<DocumentCheck>& DocumentChecks();

/// The three scripts of `names` for both targets and a set of master, start-up and output
/// names, blanks and shell characters among them.
std::string CompareScripts(const std::vector<std::string>& names);

/// A whole Generate of `master` into a fresh directory whose name holds `infix`, the four
/// files compared byte for byte with the model's and the directory checked for strays.
std::string CompareGenerate(const Lines& master, int32_t target, const std::string& infix,
                            const std::string& startDir, const std::string& outputName);

/// The tool state after start-up, a target choice and the fields Generate assigns.
std::string CompareToolState(int32_t target, const std::string& outputName);

}  // namespace kolvane::differential
