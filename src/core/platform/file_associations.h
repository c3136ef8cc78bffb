// Whether the program is the system's default application for a file type. Linux desktops offer no query
// that answers this reliably, so the Linux implementation supports nothing; the registry lookup that a
// Windows build uses is platform-neutral and kept here with a caller-supplied reader.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

class IFileAssociations {
public:
    virtual ~IFileAssociations() = default;
    virtual bool IsSupported() const = 0;
    virtual bool IsDefault(std::string_view extension) const = 0;  // extension such as ".pdf"
    virtual bool OpenDefaultAppSettings() = 0;                     // true when the settings were started
};

class UnsupportedFileAssociations final : public IFileAssociations {
public:
    static UnsupportedFileAssociations& Instance();

    bool IsSupported() const override { return false; }
    bool IsDefault(std::string_view) const override { return false; }
    bool OpenDefaultAppSettings() override { return false; }

private:
    UnsupportedFileAssociations() = default;
};

class FileAssociations {
public:
    static constexpr std::string_view FileExts =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

    // Registry hives as the reader gets them.
    static constexpr int CurrentUserHive = 0;
    static constexpr int ClassesRootHive = 1;

    // (hive, key path, value name) -> the value's text, or nothing when it is absent.
    using RegistryReader = std::function<std::optional<std::string>(int hive, const std::string& keyPath,
                                                                    const std::string& valueName)>;

    static IFileAssociations& ForCurrentProcess();

    // "ms-settings:defaultapps?registeredAUMID=" followed by the id escaped as URI data.
    static std::string SettingsUri(std::string_view applicationUserModelId);

    // The application user model id of the default application for the extension, or nothing. An empty reader
    // is an ArgumentNullException naming "read".
    static std::optional<std::string> DefaultApp(std::string_view extension, const RegistryReader& read);
};

class PackageIdentity {
public:
    // The application user model id of the running package; Linux builds have none.
    static const std::optional<std::string>& ApplicationUserModelId();
};

}  // namespace vantle
