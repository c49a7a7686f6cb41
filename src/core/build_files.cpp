/*
 * Reads the file first and writes only on a difference, so a failed read never reaches `error`.
 */
#include "build_files.h"

#include "platform.h"

namespace kolvane {

bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error) {
  std::string current, ignored;
  if (ReadWholeFile(path, current, ignored) && current == bytes) return true;
  return WriteWholeFile(path, bytes, false, error);
}

}  // namespace kolvane
