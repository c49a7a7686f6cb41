/*
 * Gives bytes in memory and files on disk the same text form of XXH3's 128-bit hash. A file is
 * hashed piece by piece, yet its text equals that of its bytes hashed at once, so the two can be
 * compared.
 */
#include "docbuild/file_hash.h"

#include <xxhash.h>

#include <cstdio>
#include <memory>

#include "platform/disk.h"

namespace kolvane {
namespace {

std::string Hex(XXH128_hash_t hash) {
  // 32 digits and the closing NUL. Each half is padded to 16 digits: a high half of 1 gives
  // fifteen zeros and a 1, so the length never varies.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

}  // namespace

std::string HashBytes(std::string_view bytes) {
  return Hex(XXH3_128bits(bytes.data(), bytes.size()));
}

bool HashFile(const std::string& path, std::string& hash) {
  bool notAFile = false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFileToRead(path, notAFile),
                                                       &std::fclose);
  if (!file) return false;
  std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                        &XXH3_freeState);
  XXH3_128bits_reset(state.get());
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    XXH3_128bits_update(state.get(), chunk, got);
  // fread gives 0 at the end and on an error alike; without this check a file read halfway would
  // pass with the hash of its first part. The caller's hash is set only after it.
  if (std::ferror(file.get())) return false;
  hash = Hex(XXH3_128bits_digest(state.get()));
  return true;
}

std::string HashOfFile(const std::string& path) {
  std::string hash;
  return HashFile(path, hash) ? hash : "";
}

}  // namespace kolvane
