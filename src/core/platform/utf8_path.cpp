/*
 * Converts paths and environment values between the program's UTF-8 text and what the host uses.
 * On Windows all of it passes through WideText and Utf8Text; elsewhere the bytes go through
 * unchanged.
 */
#include "platform/utf8_path.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kolvane {

#ifdef _WIN32

std::wstring WideText(std::string_view utf8) {
  // The Windows call fails for a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only counts and the second fills. As the size is given, no terminator is needed
  // or counted.
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string Utf8Text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(WideText(utf8));
}

std::string PathText(const std::filesystem::path& path) { return Utf8Text(path.native()); }

std::string GenericPathText(const std::filesystem::path& path) {
  return Utf8Text(path.generic_wstring());
}

std::string EnvironmentText(const char* name) {
  // The process's own environment, which its children inherit, not the C runtime's copy.
  const std::wstring wideName = WideText(name);
  std::wstring value(GetEnvironmentVariableW(wideName.c_str(), nullptr, 0), L'\0');
  const DWORD length =
      GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
  // For "abc" the first call gives 4, with the terminator, and the second 3, so three characters
  // stay. An unset variable gives 0 twice, and a value that grew in between gives a length that
  // does not fit; both end up empty.
  value.resize(length < value.size() ? length : 0);
  return Utf8Text(value);
}

#else

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::string GenericPathText(const std::filesystem::path& path) { return path.generic_string(); }

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  // A string must not be built from a null pointer.
  return value != nullptr ? value : std::string();
}

#endif

}  // namespace kolvane
