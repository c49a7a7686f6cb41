#include "generate/loader.h"

#include <filesystem>
#include <new>

#include "generate/paths.h"
#include "generate/search.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

bool CheckMasterFile(const std::string& fileName, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = FsPath(fileName);
  const fs::file_status status = fs::status(path, ec);
  // Only a missing or unreadable file goes on to be opened, for the system's own reason.
  if (ec || !fs::exists(status)) return true;
  const char* why = nullptr;
  if (fs::is_directory(status))
    why = "it is a directory";
  else if (!fs::is_regular_file(status))
    why = "it is not a regular file";  // a FIFO would block, a device never end
  else if (fs::file_size(path, ec) > static_cast<std::uintmax_t>(kMaxMasterBytes))
    why = "it is larger than 2 GiB, more than positions in the text can count";
  if (why == nullptr) return true;
  error = "Cannot read file \"" + fileName + "\": " + why;
  return false;
}

bool LoadMasterFile(const std::string& fileName, LineBuffer& master, std::string& masterDir,
                    std::string& error) {
  if (!CheckMasterFile(fileName, error)) return false;
  master.Clear();
  std::string bytes;
  try {
    // Room for the whole file at once: growing the text as it is read would, for a moment,
    // hold it twice and more.
    std::error_code ec;
    const auto size = std::filesystem::file_size(FsPath(fileName), ec);
    if (!ec) {
      bytes.reserve(static_cast<size_t>(size));
      AdviseLargeBuffer(bytes.data(), bytes.capacity());
    }
    if (!ReadWholeFile(fileName, bytes, error)) return false;
    master.TakeText(std::move(bytes));
  } catch (const std::bad_alloc&) {
    master.Clear();
    error = "Cannot read file \"" + fileName + "\": not enough memory";
    return false;
  }
  ExtractDir(fileName, masterDir, "/");
  return true;
}

bool HasLatexSuffix(const std::string& fileName) {
  const std::string suffix = FileExtension(fileName);
  const std::string tex = "tex";
  if (suffix.size() != tex.size()) return false;
  for (size_t i = 0; i < tex.size(); ++i)
    if (!SameChar(suffix[i], tex[i])) return false;
  return true;
}

std::string NotLatexMessage(const std::string& fileName) {
  return FileNameOf(fileName) + " does not have a LaTeX file suffix!";
}

}  // namespace kolvane
