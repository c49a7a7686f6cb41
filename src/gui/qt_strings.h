#pragma once

#include <QString>
#include <string>

namespace kolvane {

// The core works on 8-bit strings in the system's local encoding: file names as the file
// system takes them, file contents as read.

inline std::string ToLocal8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

inline QString FromLocal8Bit(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kolvane
