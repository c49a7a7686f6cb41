/*
 * Reads the master file into a line buffer, derives its directory, and judges dropped files by
 * their suffix alone.
 */
#include "loader.h"

#include "paths.h"
#include "platform.h"
#include "search.h"

namespace kolvane {

bool LoadMasterFile(const std::string& fileName, LineBuffer& master, std::string& masterDir,
                    std::string& error) {
  master.Clear();
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, error)) return false;
  master.SetText(bytes);
  // Done only after a successful read, so a failure leaves the earlier directory in place.
  ExtractDir(fileName, masterDir, "/");
  return true;
}

bool HasLatexSuffix(const std::string& fileName) {
  const std::string suffix = FileExtension(fileName);
  const std::string tex = "tex";
  // Equal lengths keep the index below inside `suffix`, which may be empty.
  if (suffix.size() != tex.size()) return false;
  for (size_t i = 0; i < tex.size(); ++i)
    if (!SameChar(suffix[i], tex[i])) return false;
  return true;
}

std::string NotLatexMessage(const std::string& fileName) {
  return FileNameOf(fileName) + " does not have a LaTeX file suffix!";
}

}  // namespace kolvane
