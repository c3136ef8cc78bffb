/*
 * Works out which kind of package the running program came from by reading a marker file beside
 * its executable. Current gathers the folder and the APPIMAGE variable and hands both to Detect,
 * which does the matching. A missing, unreadable or unknown marker yields None instead of an
 * error.
 */
#include "core/updates/install_channel.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/text.h"

namespace vantle::InstallChannels {

std::string Key(InstallChannel channel) {
    switch (channel) {
        case InstallChannel::WindowsInstaller:
            return "windows-installer";
        case InstallChannel::LinuxDeb:
            return "linux-deb";
        case InstallChannel::LinuxRpm:
            return "linux-rpm";
        case InstallChannel::LinuxAppImage:
            return "linux-appimage";
        case InstallChannel::None:
            break;
    }
    return {};
}

InstallChannel Detect(const std::filesystem::path& folder, const std::optional<std::string>& appImage) {
    const auto marker = folder / MarkerFileName;
    std::error_code error;
    // The error_code overload reports a missing or unreachable file as false instead of throwing.
    if (!std::filesystem::is_regular_file(marker, error)) return InstallChannel::None;
    std::ifstream in(marker, std::ios::binary);
    if (!in) return InstallChannel::None;
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return InstallChannel::None;

    // A UTF-8 byte-order mark is not part of the text.
    std::string_view content(text);
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const std::string key = TrimWhiteSpace(content);
    // The comparison is exact after trimming: "linux-deb" with a trailing newline matches,
    // "Linux-Deb" gives None.
    if (key == "linux-deb") return InstallChannel::LinuxDeb;
    if (key == "linux-rpm") return InstallChannel::LinuxRpm;
    // The marker alone is not enough here; APPIMAGE must be set and non-empty too.
    if (key == "linux-appimage" && appImage && !appImage->empty()) return InstallChannel::LinuxAppImage;
    // "windows-installer" names a build for another system: nothing here can install it.
    return InstallChannel::None;
}

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    // Linux resolves this link to the running binary, whatever the working directory or argv[0].
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path();
}

InstallChannel Current() {
    const char* appImage = std::getenv("APPIMAGE");
    auto folder = ExecutableFolder();
    if (folder.empty()) return InstallChannel::None;
    return Detect(folder, appImage ? std::optional<std::string>(appImage) : std::nullopt);
}

}  // namespace vantle::InstallChannels
