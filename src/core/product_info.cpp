/*
 * Builds the version text and the web addresses from the product's fields. An absent field gives
 * an empty optional, which UpdateFeed passes on from DownloadArea.
 */
#include "core/product_info.h"

#ifndef FOLVARY_DOWNLOAD_HOST
#define FOLVARY_DOWNLOAD_HOST "downloads.folvary.app"
#endif

namespace vantle {

std::string ProductInfo::DownloadHost() {
    return FOLVARY_DOWNLOAD_HOST;
}

std::string ProductInfo::VersionText() const {
    return std::to_string(Version.Major) + "." + std::to_string(Version.Minor) + "." +
           std::to_string(Version.Build < 0 ? 0 : Version.Build);
}

std::optional<std::string> ProductInfo::DownloadPage() const {
    if (!Website) return std::nullopt;
    // Resolving an absolute path against the site keeps its scheme and authority and replaces the rest.
    const std::string& site = *Website;
    auto schemeEnd = site.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    auto authorityEnd = site.find_first_of("/?#", schemeEnd + 3);
    return site.substr(0, authorityEnd) + DownloadPath;
}

std::optional<std::string> ProductInfo::DownloadArea() const {
    if (!AppName) return std::nullopt;
    return "https://" + DownloadHost() + "/" + *AppName + "/download/";
}

std::optional<std::string> ProductInfo::UpdateFeed() const {
    auto area = DownloadArea();
    if (!area) return std::nullopt;
    return *area + "updates.json";
}

}  // namespace vantle
