/*
 * Stores and fetches one JSON text per section, with the SQL for both directions kept together.
 */
#include "storage/settings_table.h"

#include "common/time_text.h"

namespace vantle {

// The conflict clause relies on section being unique in the table.
void UpsertSettingsRow(VantleDatabase& database, std::string_view section, std::string_view json) {
    auto connection = database.Open();
    connection
        .Prepare(
            "INSERT INTO settings(section, json, updated_utc) VALUES ($s, $j, $u)\n"
            "ON CONFLICT(section) DO UPDATE SET json = excluded.json, updated_utc = excluded.updated_utc")
        .Bind("$s", section)
        .Bind("$j", json)
        .Bind("$u", FormatRoundTrip(UtcNow()))
        .Execute();
}

std::optional<std::string> ReadSettingsRow(SqliteConnection& connection, std::string_view section) {
    auto statement = connection.Prepare("SELECT json FROM settings WHERE section = $s");
    statement.Bind("$s", section);
    // The type is tested first because ColumnText would turn a number into text and NULL into an
    // empty string.
    if (!statement.Step() || statement.ColumnType(0) != SqliteType::Text) return std::nullopt;
    return statement.ColumnText(0);
}

}  // namespace vantle
