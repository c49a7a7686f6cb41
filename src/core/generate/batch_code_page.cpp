#include "generate/batch_code_page.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#endif

namespace kolvane {
namespace {

#ifdef _WIN32
/// The OEM code page that cmd reads a batch script in. Where the program's manifest makes UTF-8
/// its code page, GetOEMCP() gives UTF-8 in this process alone: then the console's code page
/// tells (kolvane changes only its output code page), or, without a console, the system
/// locale's.
UINT ConsoleCodePage() {
  if (GetACP() != CP_UTF8) return GetOEMCP();
  if (const UINT console = GetConsoleCP(); console != 0) return console;
  DWORD codePage = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) > 0 &&
      codePage != 0)
    return codePage;
  return GetOEMCP();
}

/// `text` in the OEM code page; false when a character has no place there.
bool ToOemCodePage(const std::string& text, std::string& oem) {
  const UINT codePage = ConsoleCodePage();
  if (codePage == CP_UTF8) {
    oem = text;
    return true;
  }
  const std::wstring wide = WideText(text);
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int count = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                        0, nullptr, &lost);
  if (count <= 0 || lost) return false;
  oem.assign(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, oem.data(), count, nullptr,
                      &lost);
  return !lost;
}
#endif

}  // namespace

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are no UTF-8.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::string BatchScriptBytes(const std::string& text, const char* lineEnd) {
  if (IsAscii(text) || !IsUtf8(text)) return text;
#ifdef _WIN32
  std::string oem;
  if (ToOemCodePage(text, oem)) return oem;
#endif
  return std::string(kUtf8CodePageLine) + lineEnd + text;
}

}  // namespace kolvane
