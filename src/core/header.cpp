/*
 * Copies the text before the first match of a pattern, whole lines first and then the start of the
 * matching line; without a match the header stays empty.
 */
#include "header.h"

#include "search.h"

namespace kolvane {

bool ExtractHeader(const LineBuffer& source, LineBuffer& header, const std::string& pattern,
                   int32_t& endLine, int32_t& endColumn) {
  header.Clear();
  MemoWrapper cursor(source);
  int32_t startLine = 0, startColumn = 0;
  const bool found =
      FindText(pattern, cursor, '%', '\\', startLine, startColumn, endLine, endColumn);
  if (found) {
    for (int32_t i = 0; i < startLine; ++i) header.Append(source.Get(i));
    // A match at column 0 adds an empty line here.
    header.Append(source.Get(startLine).substr(0, static_cast<size_t>(startColumn)));
  }
  return found;
}

}  // namespace kolvane
