/*
 * Keeps JSON state per section in the settings table. Every access first turns the section into a
 * row key through Prefix, so an invalid name is refused before the database is touched.
 */
#include "storage/state_store.h"

#include "common/text.h"
#include "storage/settings_table.h"

namespace vantle {

std::string StateStore::Prefix(std::string_view section) {
    // The comparison with "app" is exact: "App" passes and becomes "state.App".
    if (IsBlank(section)) throw ArgumentException("The section name must not be empty.", "section");
    if (section == "app") throw ArgumentException("Use SettingsService for application settings.", "section");
    return "state." + std::string(section);
}

std::optional<Json> StateStore::GetJson(std::string_view section) const {
    auto key = Prefix(section);
    std::optional<std::string> text;
    {
        auto connection = database_->Open();
        text = ReadSettingsRow(connection, key);
    }
    if (!text) return std::nullopt;
    try {
        return ParseJson(*text, CreateStorageJsonOptions().Read);
    } catch (const JsonException&) {
        // Damaged JSON looks like a missing row to the caller, while Contains still returns true
        // for it.
        return std::nullopt;
    }
}

bool StateStore::Contains(std::string_view section) const {
    auto key = Prefix(section);
    auto connection = database_->Open();
    return ReadSettingsRow(connection, key).has_value();
}

void StateStore::SetJson(std::string_view section, const Json& value) const {
    SetJson(section, value, CreateStorageJsonOptions().Write);
}

void StateStore::SetJson(std::string_view section, const Json& value, const JsonWriteOptions& options) const {
    auto key = Prefix(section);
    // The value is serialized before the call, so a failure there leaves the old row in place.
    UpsertSettingsRow(*database_, key, WriteJson(value, options));
}

}  // namespace vantle
