// Output paths as a Windows host gives them, on this system's file tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drenix {

// The folder that stands for the drive "c:\": $TMPDIR, else /tmp.
std::filesystem::path DriveRoot();

// A host path on this system's tree: "c:\" (either letter case, with a
// backslash or a slash) becomes DriveRoot(), and every backslash a folder
// separator; a path without a drive is kept relative or absolute as it is.
// Empty for another drive letter, which this system does not have.
std::optional<std::filesystem::path> HostPath(std::string_view windowsPath);

}  // namespace drenix
