// The check that a package file on disk is exactly the one the signed feed announced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "common/sha256.h"
#include "core/updates/update_feed.h"

namespace vantle {

// Opens the package without following a link and compares its size and SHA-256 with the feed's. Throws
// UpdateException (BadDownload) when they differ or the file cannot be read.
void VerifyPackageFile(const std::filesystem::path& package, const UpdateFile& expected);

bool EqualsHexIgnoringCase(std::string_view a, std::string_view b);

// The message of a package that no longer matches the feed when it is about to be installed.
inline constexpr const char* PackageChangedMessage =
    "The update package is no longer the one the update feed describes.";

}  // namespace vantle
