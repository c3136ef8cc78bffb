/*
 * Keeps a list of recently used paths per kind in one database table, with a row for each pair of
 * kind and path. Each method opens its own connection, and only Touch opens a transaction, because
 * it writes twice. The time set by Touch orders the list and decides which rows are trimmed, while
 * favorites are exempt from trimming.
 */
#include "storage/recent_items_store.h"

#include <filesystem>

namespace vantle {

void RecentItemsStore::Touch(std::string_view kind, std::string_view path,
                             const std::optional<std::string>& displayName, int keep) {
    auto connection = database_->Open();
    // Commits the insert and the trim together, so other connections do not see a list that is
    // still over its limit.
    auto transaction = connection.BeginTransaction();
    // On a conflict the favorite mark is left out of the update, so it survives. The display name
    // is replaced each time, by the file name when the caller gives none.
    connection
        .Prepare(
            "INSERT INTO recent_items(kind, path, display_name, last_used_utc, is_favorite) "
            "VALUES ($k, $p, $d, $t, 0)\n"
            "ON CONFLICT(kind, path) DO UPDATE SET last_used_utc = excluded.last_used_utc, "
            "display_name = excluded.display_name")
        .Bind("$k", kind)
        .Bind("$p", path)
        .Bind("$d", displayName ? *displayName : std::filesystem::path(path).filename().string())
        .Bind("$t", FormatRoundTrip(UtcNow()))
        .Execute();
    // Runs after the insert so that the new row counts towards the limit. With keep = 2, three
    // ordinary rows and one favorite, the oldest ordinary row goes and three rows remain. A keep
    // below 1 removes every ordinary row, including the one just touched; it is raised to 0
    // because SQLite reads a negative LIMIT as no limit.
    connection
        .Prepare(
            "DELETE FROM recent_items WHERE kind = $k AND is_favorite = 0 AND path NOT IN (\n"
            "    SELECT path FROM recent_items WHERE kind = $k AND is_favorite = 0 "
            "ORDER BY last_used_utc DESC LIMIT $n)")
        .Bind("$k", kind)
        .Bind("$n", keep < 1 ? 0 : keep)
        .Execute();
    transaction.Commit();
}

std::vector<RecentItem> RecentItemsStore::List(std::string_view kind) const {
    auto connection = database_->Open();
    // Times are stored as text and sorted as stored, so the format Touch writes must sort in time
    // order.
    auto statement = connection.Prepare(
        "SELECT kind, path, display_name, last_used_utc, is_favorite FROM recent_items WHERE kind = $k "
        "ORDER BY is_favorite DESC, last_used_utc DESC");
    statement.Bind("$k", kind);
    std::vector<RecentItem> items;
    while (statement.Step()) {
        items.push_back({statement.ColumnText(0), statement.ColumnText(1), statement.ColumnText(2),
                         ParseRoundTrip(statement.ColumnText(3)), statement.ColumnInt64(4) != 0});
    }
    return items;
}

// An unknown path changes nothing and creates no row. Clearing the mark does not trim; the row
// becomes subject to the limit at the next Touch of its kind.
void RecentItemsStore::SetFavorite(std::string_view kind, std::string_view path, bool favorite) {
    auto connection = database_->Open();
    connection.Prepare("UPDATE recent_items SET is_favorite = $f WHERE kind = $k AND path = $p")
        .Bind("$f", favorite ? 1 : 0)
        .Bind("$k", kind)
        .Bind("$p", path)
        .Execute();
}

// Deletes the row even if it is a favorite, and does nothing when there is none.
void RecentItemsStore::Remove(std::string_view kind, std::string_view path) {
    auto connection = database_->Open();
    connection.Prepare("DELETE FROM recent_items WHERE kind = $k AND path = $p")
        .Bind("$k", kind)
        .Bind("$p", path)
        .Execute();
}

void RecentItemsStore::Clear(std::string_view kind, bool includeFavorites) {
    auto connection = database_->Open();
    // Both statements use only $k, so one Bind serves either choice.
    auto statement =
        connection.Prepare(includeFavorites ? "DELETE FROM recent_items WHERE kind = $k"
                                            : "DELETE FROM recent_items WHERE kind = $k AND is_favorite = 0");
    statement.Bind("$k", kind).Execute();
}

}  // namespace vantle
