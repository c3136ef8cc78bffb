// The rows of the settings table: the settings record under "app" and the state rows under "state.".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/vantle_database.h"

namespace vantle {

// Inserts or replaces the row with the JSON and the current UTC time.
void UpsertSettingsRow(VantleDatabase& database, std::string_view section, std::string_view json);

// The row's json value; absent when there is no row or the value is not text.
std::optional<std::string> ReadSettingsRow(SqliteConnection& connection, std::string_view section);

}  // namespace vantle
