#pragma once

#include <QString>
#include <string>

namespace kolvane {

// The core works on 8-bit strings in the system's local encoding: file names as the file
// system takes them, file contents as read. On Windows its paths are UTF-8 (platform/utf8_path.h)
// whatever the ANSI code page, and so is every text it is given or gives back here.

#ifdef _WIN32
inline std::string ToLocal8Bit(const QString& text) { return text.toUtf8().toStdString(); }

inline QString FromLocal8Bit(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
#else
inline std::string ToLocal8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

inline QString FromLocal8Bit(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
#endif

}  // namespace kolvane
