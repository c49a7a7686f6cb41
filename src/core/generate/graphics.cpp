#include "generate/graphics.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "generate/braced.h"
#include "generate/byte_search.h"
#include "generate/host.h"
#include "generate/memo_wrapper.h"
#include "generate/scan_gauge.h"
#include "generate/search.h"
#include "platform/disk.h"

namespace kolvane {
namespace {

/// Only "\\p" and "\\i" can begin "\\psfrag" or "\\includegraphics"; a backslash that ends its
/// line may begin either, since a pattern goes on in the next line.
bool MayBeginFigureCommand(const char* backslash, const char* lineEnd) {
  if (backslash + 1 == lineEnd) return true;
  const char next = static_cast<char>(backslash[1] | 0x20);  // folds exactly P and I, as SameChar
  return next == 'p' || next == 'i';
}

#ifdef KOLVANE_SSE2
/// Bit i set where position `at + i` is a stop that matters, as HarvestStop judges it; reads
/// the bytes from `at - 1` to `at + 16`.
uint32_t HarvestStopMask(const char* at) {
  auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i bytes = load(at);
  const __m128i before = load(at - 1);
  const __m128i after = _mm_or_si128(load(at + 1), _mm_set1_epi8(0x20));
  const __m128i comment = _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\\')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')));
  const __m128i command = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                        _mm_or_si128(_mm_cmpeq_epi8(after, _mm_set1_epi8('p')),
                                                     _mm_cmpeq_epi8(after, _mm_set1_epi8('i'))));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(comment, command)));
}
#endif

/// The first stop in [from, end) of a line ending at `end` that opens a comment or may begin a
/// figure command, or `end`; `previous` stands for the character before `from`. The stops passed
/// over on the way need nothing.
const char* HarvestStop(const char* from, const char* end, char previous) {
  auto matters = [end](const char* at, char before) {
    return *at == '%' ? before != '\\' : *at == '\\' && MayBeginFigureCommand(at, end);
  };
  if (from == end || matters(from, previous)) return from;
  const char* at = from + 1;
#ifdef KOLVANE_SSE2
  // Sixteen positions at a time while both neighbours of each are on the line; the last
  // sixteen before the line's last character as one step, overlapping the one before.
  const char* const last = end - 1;
  if (last - at >= 16) {
    for (; last - at >= 16; at += 16)
      if (const uint32_t mask = HarvestStopMask(at)) return at + std::countr_zero(mask);
    const uint32_t mask = HarvestStopMask(last - 16) >> (at - (last - 16));
    if (mask != 0) return at + std::countr_zero(mask);
    at = last;
  }
#endif
  for (; at < end; ++at)
    if (matters(at, at[-1])) return at;
  return end;
}

/// `line` from `from`, at most `count` characters, clipped to the line's end.
std::string_view Piece(std::string_view line, int32_t from, int32_t count) {
  const size_t start = std::min(static_cast<size_t>(std::max(from, 0)), line.size());
  return line.substr(start, static_cast<size_t>(std::max(count, 0)));
}

/// What FigurePath puts before every name: the directory and "/", or nothing.
std::string FigurePathPrefix(const std::string& masterDir) {
  if (masterDir.find_first_of(kTexSpecials) != std::string::npos) return "";
  return masterDir + "/";
}

}  // namespace

std::string FigurePath(const std::string& masterDir, const std::string& name) {
  return FigurePathPrefix(masterDir) + name;
}

// The block's lines are the master's own, shared, not copied; only its last line is new.
void CopyFigureBlock(const LineBuffer& source, LineBuffer& target, int32_t startLine,
                     int32_t startColumn, int32_t endLine, int32_t endColumn,
                     const std::string& path) {
  if (startLine == endLine) {
    target.AppendJoined(
        {Piece(source.Get(startLine), startColumn, endColumn - startColumn + 1), path, "}"});
    return;
  }
  const int32_t firstLength = static_cast<int32_t>(source.Get(startLine).size());
  target.AppendPart(source, startLine, static_cast<size_t>(std::max(startColumn, 0)),
                    static_cast<size_t>(std::max(firstLength - startColumn, 0)));
  for (int32_t i = startLine + 1; i < endLine; ++i) target.AppendPart(source, i);
  target.AppendJoined({Piece(source.Get(endLine), 0, endColumn + 1), path, "}"});
}

// The scan reads a line at a time and stops only on a backslash or a percent sign: nothing
// else can start a comment or a figure command. The character before a stop is the one before
// it on its line, or, for a line's first stop, the one the scan kept: the last character of the
// line before, or what a comment or a figure block left.
void ExtractGraphics(const LineBuffer& master, LineBuffer& figures, int32_t startLine,
                     int32_t startColumn, std::vector<std::string>& names,
                     const std::string& masterDir) {
  static const std::string kPsfrag = "\\psfrag";
  static const std::string kIncludeGraphics = "\\includegraphics";

  figures.Clear();
  MemoWrapper cursor(master);
  const int32_t total = cursor.GetTotalLength();
  if (!cursor.GoTo(startLine, startColumn)) return;
  const int32_t count = master.Count();
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  char previous = '\0';
  ScanGauge gauge(total);
  const std::string pathPrefix = FigurePathPrefix(masterDir);

  while (position < total) {
    const int32_t lineStart = cursor.LineStart(line);
    const std::string_view text = master.Get(line);
    gauge.JumpTo(position);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const from = begin + column;
    // The next stop on this line that opens a comment or may begin a figure command; the
    // stops passed over on the way need nothing.
    const char* const at = HarvestStop(from, end, previous);
    if (at == end) {
      // On to the next line, whose first stop follows this line's last.
      if (!text.empty()) gauge.RunTo(lineStart + static_cast<int32_t>(text.size()) - 1);
      previous = text.empty() ? '\0' : text.back();
      if (++line >= count) return;
      column = 0;
      position = cursor.LineStart(line);
      continue;
    }
    const int32_t k = static_cast<int32_t>(at - begin);
    gauge.RunTo(lineStart + k);
    const char current = *at;

    if (current == '%') {  // the rest of the line is a comment
      previous = current;
      if (++line >= count) return;
      column = 0;
      position = cursor.LineStart(line);
      continue;
    }

    {
      int32_t commandEndLine = 0, commandEndColumn = 0;
      bool isBlock = false;
      if (MatchAtStop(kPsfrag, cursor, line, k, commandEndLine, commandEndColumn)) {
        cursor.GoTo(line, k);
        int32_t foundLine = 0, foundColumn = 0;
        if (!FindText(kIncludeGraphics, cursor, '%', '\\', foundLine, foundColumn, commandEndLine,
                      commandEndColumn))
          return;
        isBlock = true;
      } else if (MatchAtStop(kIncludeGraphics, cursor, line, k, commandEndLine, commandEndColumn)) {
        cursor.GoTo(line, k);
        isBlock = true;
      }

      if (isBlock) {
        std::string name;
        int32_t openLine = -1, openColumn = -1;
        // The name is the mandatory argument: a brace inside `[trim={1cm 0 0 0}]` is not it.
        SkipOptionalArguments(cursor, commandEndLine, commandEndColumn);
        const bool read =
            ExtractBraced(name, cursor, openLine, openColumn, commandEndLine, commandEndColumn);
        if (!read) ShowMessage(kExtractNameError);
        const std::string path = pathPrefix + name;
        names.push_back(std::move(name));
        figures.Append("\\onecolumn");
        if (openLine >= 0) CopyFigureBlock(master, figures, line, k, openLine, openColumn, path);
        figures.Append("\\newpage");
        if (!read) return;
        // The scan goes on after the closing brace, the block's backslash before it.
        if (!cursor.Next()) return;
        cursor.GetPosition(position, line, column);
        previous = current;
        continue;
      }
    }

    previous = current;
    column = k + 1;
    position = lineStart + column;
    if (column < static_cast<int32_t>(text.size())) continue;
    if (++line >= count) return;
    column = 0;
    position = cursor.LineStart(line);
  }
}

}  // namespace kolvane
