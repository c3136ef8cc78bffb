// The layout of one product's per-user data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

class AppPaths {
public:
    // The folder under the local application data folder that holds every product's data root.
    static constexpr std::string_view SuiteFolderName = "VantlePlatform";
    // The environment variable whose value, when set (even empty), replaces the first two levels.
    static constexpr const char* RootOverrideVariable = "VANTLE_DATA_ROOT";

    // Throws ArgumentException (parameter "productId") for a blank id. A given override, empty included,
    // replaces the local application data folder and SuiteFolderName; without one the local application data
    // folder is created when it is missing.
    AppPaths(std::string_view productId, const std::optional<std::string>& rootOverride);

    // The layout for the override taken from VANTLE_DATA_ROOT (absent when the variable is not set).
    static AppPaths FromEnvironment(std::string_view productId);

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Data() const { return data_; }
    const std::filesystem::path& Logs() const { return logs_; }
    const std::filesystem::path& Temp() const { return temp_; }
    const std::filesystem::path& Backups() const { return backups_; }
    const std::filesystem::path& Recovery() const { return recovery_; }
    const std::filesystem::path& History() const { return history_; }
    std::filesystem::path DatabaseFile() const { return data_ / "vantle.db"; }

    // Creates Root, Data, Logs, Temp, Backups, Recovery and History in this order; failures propagate.
    void EnsureCreated() const;

    // The user's local application data folder: XDG_DATA_HOME when it is absolute, else ~/.local/share.
    static std::filesystem::path LocalApplicationData();

private:
    std::filesystem::path root_, data_, logs_, temp_, backups_, recovery_, history_;
};

}  // namespace vantle
