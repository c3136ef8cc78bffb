// The records of the signed update feed "updates.json" and its reader.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/product_info.h"

namespace vantle {

struct UpdateFile {
    std::string Url;     // absolute download address
    std::string Sha256;  // 64 hexadecimal digits, either case
    std::int64_t Size = 0;
    bool operator==(const UpdateFile&) const = default;
};

struct UpdateRelease {
    std::string Version;  // two to four dot-separated non-negative integers; anything else hides the release
    std::optional<std::string> Date;
    bool Mandatory = false;
    std::map<std::string, std::string> Notes;  // culture name, language or "en" -> text
    std::map<std::string, UpdateFile> Files;   // channel key -> package
    bool operator==(const UpdateRelease&) const = default;
};

struct UpdateFeed {
    int Schema = 0;
    std::string Product;
    std::map<std::string, std::string> Stores;
    std::vector<UpdateRelease> Releases;
    bool operator==(const UpdateFeed&) const = default;
};

// Reads the feed document: property names are case-sensitive, unknown ones are ignored, a missing one keeps
// its default and null stands for the default. Throws JsonException for text that is not JSON or a value of
// the wrong type.
UpdateFeed ReadUpdateFeed(std::string_view json);

// Two to four dot-separated non-negative integers, normalized; nullopt for anything else.
std::optional<ProductVersion> TryParseVersion(std::string_view text);

// Keeps the major part, makes an absent minor or build 0 and drops the revision.
ProductVersion NormalizeVersion(const ProductVersion& version);

}  // namespace vantle
