#pragma once

#include <filesystem>
#include <string>

namespace kolvane {

/// What ties a build directory to the machine and the place it was made at: a hash of this
/// machine's identity and the directory's absolute path. A build directory that came with the
/// document from elsewhere (a repository, an archive, a copy of the folder) holds another, and
/// its records and page cache are not trusted.
std::string BuildOrigin(const std::filesystem::path& work);

/// This machine's identity: systemd's machine-id (or D-Bus's), Windows' MachineGuid; where
/// neither is there, the boot's id, and at last the host's name. Empty where none can be read.
std::string MachineIdentity();

}  // namespace kolvane
