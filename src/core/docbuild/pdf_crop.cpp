/*
 * Swaps the MediaBox array of a one-page PDF for a new one and repairs the offsets that the change
 * in length moves. WithMediaBox finds the table through the last startxref, has ReadXref collect
 * the positions of its in-use entries, and follows each to its object to find the page. It then
 * copies the text around the array and rewrites table entries and startxref by the same shift.
 * Input that fails a check on the way gives nullopt, not a partly changed PDF.
 */
#include "docbuild/pdf_crop.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "docbuild/numbers.h"
#include "docbuild/pdf_info.h"

namespace kolvane {
namespace {

constexpr size_t kEntrySize = 20;  // "oooooooooo ggggg n\r\n" or with " \n"
constexpr size_t kOffsetDigits = 10;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r'; }

void SkipSpace(std::string_view text, size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
}

// Moves `at` past the digits only on success. A number too large for size_t fails like a missing
// one, and from_chars skips no spaces, so callers do that first.
bool ReadCount(std::string_view text, size_t& at, size_t& value) {
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (ec != std::errc()) return false;
  at = static_cast<size_t>(end - text.data());
  return true;
}

/// Where each in-use entry of the cross-reference table at `xref` keeps its offset.
bool ReadXref(std::string_view pdf, size_t xref, std::vector<size_t>& entries) {
  if (pdf.compare(xref, 4, "xref") != 0) return false;
  size_t at = xref + 4;
  for (;;) {
    SkipSpace(pdf, at);
    if (pdf.compare(at, 7, "trailer") == 0) return true;
    size_t first = 0, count = 0;
    if (!ReadCount(pdf, at, first)) return false;
    SkipSpace(pdf, at);
    if (!ReadCount(pdf, at, count)) return false;
    while (at < pdf.size() && pdf[at] == ' ') ++at;
    // Exactly one line end is taken here, since the entries that follow are read at fixed
    // distances from `at`.
    if (pdf.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else if (at < pdf.size() && (pdf[at] == '\n' || pdf[at] == '\r')) {
      ++at;
    } else {
      return false;
    }
    // Dividing the bytes left, rather than multiplying `count`, cannot overflow, and it keeps
    // every read of an entry below within the text.
    if (count > (pdf.size() - at) / kEntrySize) return false;
    for (size_t i = 0; i < count; ++i, at += kEntrySize) {
      // The kind letter follows ten digits, a space, five digits and a space: 10 + 1 + 5 + 1 = 17.
      if (pdf[at + 17] == 'n') entries.push_back(at);
    }
  }
}

size_t OffsetAt(std::string_view pdf, size_t entry) {
  size_t offset = 0;
  std::from_chars(pdf.data() + entry, pdf.data() + entry + kOffsetDigits, offset);
  return offset;
}

/// `N G obj` at `at`: where the table says an object begins, one does.
bool StartsObject(std::string_view pdf, size_t at) {
  for (int number = 0; number < 2; ++number) {
    const size_t digits = at;
    while (at < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[at]))) ++at;
    if (at == digits || at >= pdf.size() || pdf[at] != ' ') return false;
    ++at;
  }
  return pdf.compare(at, 3, "obj") == 0;
}

bool IsPageObject(std::string_view object) {
  for (size_t at = object.find("/Type"); at != std::string_view::npos;
       at = object.find("/Type", at + 1)) {
    size_t value = at + 5;
    SkipSpace(object, value);
    if (object.compare(value, 5, "/Page") != 0) continue;
    // A name that ends the text counts as complete, as if a space followed.
    const char after = value + 5 < object.size() ? object[value + 5] : ' ';
    if (!std::isalnum(static_cast<unsigned char>(after))) return true;  // not /Pages
  }
  return false;
}

}  // namespace

std::optional<std::string> WithMediaBox(std::string_view pdf, const Box& box) {
  // A page object the table does not list still counts for whoever reads the PDF by its text.
  if (InspectPdf(pdf).pages != 1) return std::nullopt;
  const size_t startxref = pdf.rfind("startxref");
  if (startxref == std::string_view::npos) return std::nullopt;
  size_t at = startxref + 9, xref = 0;
  SkipSpace(pdf, at);
  if (!ReadCount(pdf, at, xref) || xref >= startxref) return std::nullopt;
  std::vector<size_t> entries;
  if (!ReadXref(pdf, xref, entries)) return std::nullopt;

  // The page object, found through the table: text inside a stream cannot pose as one.
  size_t open = std::string_view::npos, close = std::string_view::npos;
  for (size_t entry : entries) {
    const size_t offset = OffsetAt(pdf, entry);
    // Objects must begin before the table, and one bad entry rejects the whole PDF.
    if (offset >= xref || !StartsObject(pdf, offset)) return std::nullopt;
    const size_t end = pdf.find("endobj", offset);
    const size_t stream = pdf.find("stream", offset);
    if (end == std::string_view::npos) return std::nullopt;
    // With no "stream" found, npos is the larger value and min picks `end`; otherwise the
    // dictionary ends where the stream begins.
    const std::string_view object = pdf.substr(offset, std::min(end, stream) - offset);
    if (!IsPageObject(object)) continue;
    if (open != std::string_view::npos) return std::nullopt;  // a second page
    const size_t key = object.find("/MediaBox");
    if (key == std::string_view::npos) return std::nullopt;
    open = object.find('[', key);
    close = object.find(']', key);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return std::nullopt;
    open += offset;
    // From here `open` and `close` are positions in `pdf`, and [open, close) covers the array with
    // both brackets.
    close += offset + 1;
  }
  if (open == std::string_view::npos) return std::nullopt;

  const std::string value = "[" + NumberText(box[0]) + " " + NumberText(box[1]) + " " +
                            NumberText(box[2]) + " " + NumberText(box[3]) + "]";
  // Signed, as the new array may be shorter. Replacing "[0 0 100 50]" (12 characters) with "[1.00
  // 1.00 2.00 2.00]" (21) gives 9, so the entry 0000000300 becomes 0000000309.
  const auto shift =
      static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(close - open);
  std::string out;
  out.reserve(pdf.size() + value.size());
  out.append(pdf.substr(0, open)).append(value).append(pdf.substr(close, startxref - close));
  // The table keeps its width: each moved offset is written over in place.
  for (size_t entry : entries) {
    const size_t offset = OffsetAt(pdf, entry);
    // Objects that begin before the array's end, the page itself among them, have not moved.
    if (offset < close) continue;
    std::string digits =
        std::to_string(static_cast<size_t>(static_cast<std::ptrdiff_t>(offset) + shift));
    if (digits.size() > kOffsetDigits) return std::nullopt;
    digits.insert(0, kOffsetDigits - digits.size(), '0');
    // Offsets are read from the untouched `pdf`, but the entry itself now sits `shift` further on
    // in `out`.
    out.replace(static_cast<size_t>(static_cast<std::ptrdiff_t>(entry) + shift), kOffsetDigits,
                digits);
  }
  out.append("startxref\n")
      .append(std::to_string(static_cast<std::ptrdiff_t>(xref) + shift))
      .append("\n%%EOF\n");
  return out;
}

}  // namespace kolvane
