/*
 * Copies the lines ahead of the first match of a pattern outside comments into the header, which
 * stays empty when there is no match.
 */
#include "generate/header.h"

#include "generate/search.h"

namespace kolvane {

bool ExtractHeader(const LineBuffer& source, LineBuffer& header, const std::string& pattern,
                   int32_t& endLine, int32_t& endColumn) {
  header.Clear();
  MemoWrapper cursor(source);
  int32_t startLine = 0, startColumn = 0;
  const bool found =
      FindText(pattern, cursor, '%', '\\', startLine, startColumn, endLine, endColumn);
  if (found) {
    for (int32_t i = 0; i < startLine; ++i) header.AppendPart(source, i);
    // A match at column 0 still adds a line here, an empty one.
    header.AppendPart(source, startLine, 0, static_cast<size_t>(startColumn));
  }
  return found;
}

}  // namespace kolvane
