// Installs a downloaded update the way the program itself was installed, and starts the new version at exit.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/updates/install_channel.h"
#include "core/updates/update_exception.h"
#include "core/updates/update_feed.h"

namespace vantle {

class UpdateInstaller {
public:
    using FileExists = std::function<bool(const std::filesystem::path&)>;

    // The privileged command that installs a package for the channel, chosen by which package tools the
    // system has; empty for channels that install no package.
    static std::vector<std::string> PackageCommand(InstallChannel channel,
                                                   const std::filesystem::path& package,
                                                   const FileExists& exists = {});

    // Installs the package now (package channels) or replaces the running AppImage. The package is checked
    // against the feed's size and SHA-256 right before it is handed over, so a file changed since the
    // download is never installed. Throws UpdateException.
    static void Prepare(InstallChannel channel, const std::filesystem::path& package,
                        const UpdateFile& expected, std::stop_token stop = {});
    static QCoro::Task<void> PrepareAsync(InstallChannel channel, std::filesystem::path package,
                                          UpdateFile expected, std::stop_token stop = {});

    // Runs the command through pkexec (found on the search path, no shell). A stop request ends the waiting
    // with OperationCanceledException but leaves the started tool running to its end.
    static void RunPrivileged(const std::vector<std::string>& command, std::stop_token stop = {});
    static QCoro::Task<void> RunPrivilegedAsync(std::vector<std::string> command, std::stop_token stop = {});

    // Puts a copy of the package, mode 0755, in place of the AppImage file. Throws UpdateException
    // (NotWritable) and leaves the old file as it was when that fails.
    static void ReplaceAppImage(const std::filesystem::path& package, const std::filesystem::path& appImage);

    // The program to start after the update: /usr/bin/<appName> for packages, the AppImage file for an
    // AppImage.
    static std::optional<std::filesystem::path> RelaunchPath(InstallChannel channel,
                                                             const std::string& appName);

    // Starts the Windows installer or the relaunch program and returns at once; reports nothing.
    static void CompleteAfterExit(InstallChannel channel, const std::filesystem::path& package,
                                  const std::optional<std::filesystem::path>& relaunch);

private:
    // expected, when given, is checked against the bytes actually copied, before they replace the AppImage.
    static void ReplaceAppImage(const std::filesystem::path& package, const std::filesystem::path& appImage,
                                const UpdateFile* expected);
};

}  // namespace vantle
