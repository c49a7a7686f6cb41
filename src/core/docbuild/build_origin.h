#pragma once

#include <filesystem>
#include <string>

namespace kolvane {

/// What ties a build directory to the machine and the place it was made at: a hash of this
/// machine's identity and the directory's absolute path. A build directory that came with the
/// document from elsewhere (a repository, an archive, a copy of the folder) holds another, and
/// its records and page cache are not trusted.
std::string BuildOrigin(const std::filesystem::path& work);

/// True where `work` holds this machine's and this place's origin, as MarkMadeHere left it.
bool MadeHere(const std::filesystem::path& work);
/// Writes the origin of `work` into it: the directory is this machine's, made at this place.
bool MarkMadeHere(const std::filesystem::path& work, std::string& error);

/// This machine's identity: systemd's machine-id (or D-Bus's), Windows' MachineGuid; where
/// neither is there, the boot's id, and at last the host's name. Empty where none can be read.
std::string MachineIdentity();

}  // namespace kolvane
