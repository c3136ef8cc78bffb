// Small JSON state objects of pages and windows, one row of the settings table per section ("state." + name).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/json_options.h"
#include "storage/vantle_database.h"

namespace vantle {

// How one state object travels to and from JSON. Read throws JsonException (or lets a nlohmann::json
// exception pass) when the JSON does not fit the object. Rows are written indented unless the contract says
// otherwise.
template <typename T>
struct JsonContract {
    std::function<Json(const T&)> Write;
    std::function<T(const Json&)> Read;
    JsonWriteOptions WriteOptions = CreateStorageJsonOptions().Write;
};

class StateStore {
public:
    explicit StateStore(VantleDatabase& database) : database_(&database) {}

    // The stored object; absent when the row is missing, holds no text, or its JSON does not fit the
    // contract. An empty contract is an ArgumentNullException naming "type"; database errors pass on.
    template <typename T>
    std::optional<T> Get(std::string_view section, const JsonContract<T>& type) const {
        if (!type.Read) throw ArgumentNullException("type");
        auto json = GetJson(section);
        if (!json) return std::nullopt;
        try {
            return type.Read(*json);
        } catch (const JsonException&) {
            return std::nullopt;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }

    // Writes or replaces the row with the object's JSON and the time of the write.
    template <typename T>
    void Set(std::string_view section, const T& value, const JsonContract<T>& type) const {
        if (!type.Write) throw ArgumentNullException("type");
        SetJson(section, type.Write(value), type.WriteOptions);
    }

    // True when the row exists and holds text, whether or not that text is JSON.
    bool Contains(std::string_view section) const;

    // The parsed JSON of a row (absent when missing, not text or not JSON), and its counterpart.
    std::optional<Json> GetJson(std::string_view section) const;
    void SetJson(std::string_view section, const Json& value) const;
    void SetJson(std::string_view section, const Json& value, const JsonWriteOptions& options) const;

    // The row key: "state." + section. A blank section, or "app" (the settings row), is an ArgumentException.
    static std::string Prefix(std::string_view section);

private:
    VantleDatabase* database_;
};

}  // namespace vantle
