// The identity of the product the platform hosts.
#pragma once

#include <compare>
#include <optional>
#include <string>

namespace vantle {

// A four-part version; build and revision may be undefined (-1).
struct ProductVersion {
    int Major = 0;
    int Minor = 0;
    int Build = -1;
    int Revision = -1;
    auto operator<=>(const ProductVersion&) const = default;
};

struct ProductInfo {
    // Names the data root folder, the log file and the single-instance key.
    std::string Id;
    std::string DisplayName;
    ProductVersion Version;
    std::string AccentColor;             // "#RRGGBB"
    std::optional<std::string> Website;  // absolute web address
    std::string IconResourceKey;
    std::string TaglineKey;
    // Set once at initialisation.
    std::string DefaultFileType;         // ".pdf"
    std::optional<std::string> AppName;  // lower-case name under which downloads are published

    bool operator==(const ProductInfo&) const = default;

    // Major.minor.build, an undefined build written as 0; the revision is never shown.
    std::string VersionText() const;
    // "/app/download" on the web site's scheme and host.
    std::optional<std::string> DownloadPage() const;
    // "https://" + the maker's download host + "/" + AppName + "/download/".
    std::optional<std::string> DownloadArea() const;
    // "updates.json" inside the download area.
    std::optional<std::string> UpdateFeed() const;

    static constexpr const char* DownloadPath = "/app/download";
    // The maker's package download host (a build-time setting).
    static std::string DownloadHost();
};

}  // namespace vantle
