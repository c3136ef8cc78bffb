// How the running program was installed, which decides the package an update offers and how it is installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

enum class InstallChannel {
    None = 0,
    WindowsInstaller = 1,
    LinuxDeb = 2,
    LinuxRpm = 3,
    LinuxAppImage = 4,
};

namespace InstallChannels {

// The marker file beside the executable that names the channel a package build belongs to.
inline constexpr std::string_view MarkerFileName = "install-channel";

// The channel's key in a release's "files" object and in the marker file; empty for None.
std::string Key(InstallChannel channel);

// Reads the marker in folder; appImage is the value of APPIMAGE (absent when unset).
InstallChannel Detect(const std::filesystem::path& folder, const std::optional<std::string>& appImage);

// Detect for the folder of the running executable and the current APPIMAGE; evaluated on each call.
InstallChannel Current();

// The folder that holds the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace InstallChannels

}  // namespace vantle
