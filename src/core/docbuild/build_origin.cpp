/*
 * Tells whether a build directory was made on this machine and at this path. MarkMadeHere writes a
 * hash of the two into the directory, and MadeHere works the hash out again and compares it with
 * the file. Moving the directory or changing the machine's identity therefore makes the answer
 * false, as does an origin file that is missing or unreadable.
 */
#include "docbuild/build_origin.h"

#include "docbuild/file_hash.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kolvane {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

/// The first line of a small system file, without its line break; empty where it cannot be read.
std::string FirstLineOf(const std::string& path) {
  std::string text, error;
  if (!ReadWholeFile(path, text, error)) return "";
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace
#endif

std::string MachineIdentity() {
#ifdef _WIN32
  wchar_t guid[128] = {};
  // Counted in bytes, as the registry call wants it, while the length for the computer name below
  // is in characters.
  DWORD size = sizeof guid;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, guid, &size) == ERROR_SUCCESS)
    return "guid " + Utf8Text(guid);
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &length) ? "host " + Utf8Text(name) : "";
#else
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    if (std::string id = FirstLineOf(file); !id.empty()) return "machine " + id;
  // This id changes with every start of the system, so where it is used, a directory marked before
  // a restart no longer counts as made here.
  if (std::string boot = FirstLineOf("/proc/sys/kernel/random/boot_id"); !boot.empty())
    return "boot " + boot;
  char host[256] = {};
  return gethostname(host, sizeof host - 1) == 0 ? "host " + std::string(host) : "";
#endif
}

std::string BuildOrigin(const fs::path& work) {
  // Its links resolved: the same directory reached by another way is the same place.
  std::error_code ec;
  // Works for a directory that does not exist yet: only the part that exists is resolved.
  fs::path place = fs::weakly_canonical(work, ec);
  if (ec) place = fs::absolute(work, ec).lexically_normal();
  return HashBytes("kolvane build origin\n" + MachineIdentity() + "\n" + PathText(place));
}

namespace {

fs::path OriginFile(const fs::path& work) { return work / "origin"; }

}  // namespace

bool MadeHere(const fs::path& work) {
  std::string recorded, error;
  return ReadWholeFile(PathText(OriginFile(work)), recorded, error) &&
         recorded == BuildOrigin(work) + "\n";
}

bool MarkMadeHere(const fs::path& work, std::string& error) {
  return WriteExactFile(PathText(OriginFile(work)), BuildOrigin(work) + "\n", error);
}

}  // namespace kolvane
