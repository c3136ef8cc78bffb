// The most recently used files (and other kinds of items), favourites first. Favourites are kept for good;
// the others are trimmed to a limit on every touch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"
#include "storage/vantle_database.h"

namespace vantle {

struct RecentItem {
    std::string Kind;
    std::string Path;  // as the caller gave it, not normalised
    std::string DisplayName;
    UtcTime LastUsed;
    bool IsFavorite = false;

    bool operator==(const RecentItem&) const = default;
};

class RecentItemsStore {
public:
    static constexpr std::string_view FileKind = "file";
    static constexpr std::string_view ProjectKind = "project";

    explicit RecentItemsStore(VantleDatabase& database) : database_(&database) {}

    // Records a use now and trims the kind's non-favourite items to the newest `keep` (none when keep < 1),
    // in one transaction. Without a display name the path's file name is used. A favourite stays a favourite.
    void Touch(std::string_view kind, std::string_view path, const std::optional<std::string>& displayName,
               int keep);
    // All items of the kind: favourites first, then newest first.
    std::vector<RecentItem> List(std::string_view kind) const;
    void SetFavorite(std::string_view kind, std::string_view path, bool favorite);
    void Remove(std::string_view kind, std::string_view path);
    void Clear(std::string_view kind, bool includeFavorites);

private:
    VantleDatabase* database_;
};

}  // namespace vantle
