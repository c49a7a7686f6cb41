#pragma once

#include <string>
#include <string_view>

namespace kolvane {

/// The line that switches cmd to UTF-8 for the rest of a batch script.
inline constexpr std::string_view kUtf8CodePageLine = "@chcp 65001 >nul";

/// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes);

/// True when `bytes` are well-formed UTF-8 (ASCII included).
bool IsUtf8(std::string_view bytes);

/// The bytes to save for a Windows batch script whose text is `text`, so that cmd, which reads a
/// script in the console's code page, sees the characters the text holds:
/// - ASCII text, and text that is no UTF-8 (its encoding is unknown), stays as it is;
/// - on a Windows host, UTF-8 text goes into the OEM code page, the one a console starts with,
///   when every character has a place there;
/// - otherwise the UTF-8 bytes follow a first line that switches cmd to UTF-8.
std::string BatchScriptBytes(const std::string& text, const char* lineEnd);

}  // namespace kolvane
