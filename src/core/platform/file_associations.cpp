/*
 * Looks up an extension's default application through a caller-supplied registry reader and builds
 * the settings link for an application id. The lookup goes in two steps, from extension to ProgId
 * and from ProgId to application id. The process-wide implementation handed out here is one shared
 * object that supports nothing.
 */
#include "core/platform/file_associations.h"

#include "common/errors.h"

namespace vantle {

UnsupportedFileAssociations& UnsupportedFileAssociations::Instance() {
    static UnsupportedFileAssociations instance;
    return instance;
}

IFileAssociations& FileAssociations::ForCurrentProcess() {
    return UnsupportedFileAssociations::Instance();
}

std::string FileAssociations::SettingsUri(std::string_view applicationUserModelId) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "ms-settings:defaultapps?registeredAUMID=";
    // Escaped as URI data: only the unreserved characters of RFC 3986 stay as they are, every other byte of
    // the UTF-8 text becomes a percent escape.
    for (unsigned char c : applicationUserModelId) {
        // Explicit ranges keep the test independent of the locale, unlike isalnum.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // High four bits first: a space (0x20) becomes "%20". The unsigned loop variable keeps
            // the index within 0 to 15.
            uri += digits[c >> 4];
            uri += digits[c & 0x0F];
        }
    }
    return uri;
}

std::optional<std::string> FileAssociations::DefaultApp(std::string_view extension,
                                                        const RegistryReader& read) {
    if (!read) throw ArgumentNullException("read");
    const std::string base = std::string(FileExts) + std::string(extension);
    auto progId = read(CurrentUserHive, base + "\\UserChoiceLatest\\ProgId", "ProgId");
    // Asked only when the first value is absent; an empty first value ends the lookup with
    // nothing.
    if (!progId) progId = read(CurrentUserHive, base + "\\UserChoice", "ProgId");
    if (!progId || progId->empty()) return std::nullopt;
    // The user's own class entry takes precedence over the one in the classes root.
    if (auto id = read(CurrentUserHive, "Software\\Classes\\" + *progId + "\\Application", "AppUserModelID"))
        return id;
    return read(ClassesRootHive, *progId + "\\Application", "AppUserModelID");
}

const std::optional<std::string>& PackageIdentity::ApplicationUserModelId() {
    // Static because a reference to it is returned.
    static const std::optional<std::string> none;
    return none;
}

}  // namespace vantle
