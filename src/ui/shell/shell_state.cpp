/*
 * Turns the three UI state records into JSON objects and back. Each writer sets the members one by
 * one, and its reader walks the stored object and picks them out by name, starting from a
 * default-constructed record, so a member missing from the stored text keeps its default. The
 * names are separate literals in writer and reader and must change together, or the old value
 * silently reads as the default. The contracts at the end pair each writer with its reader for the
 * state store.
 */
#include "ui/shell/shell_state.h"

#include <cstdint>
#include <limits>

#include "storage/state_json.h"

namespace vantle {
namespace {

using namespace state_json;

// Null reads as nullopt, while an empty string stays a real value; a number, list or object goes
// to WrongKind with the member's name.
std::optional<std::string> ReadOptionalString(const Json& value, const char* name) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) WrongKind(name);
    return value.get<std::string>();
}

// Null entries name nothing and are left out.
std::optional<std::vector<std::string>> ReadOptionalList(const Json& value, const char* name) {
    // Null means that no list was stored. It stays distinct from [], which passes the checks below
    // and gives an empty list.
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongKind(name);
    std::vector<std::string> list;
    for (const Json& entry : value) {
        if (entry.is_null()) continue;
        if (!entry.is_string()) WrongKind(name);
        list.push_back(entry.get<std::string>());
    }
    return list;
}

Json StringOrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json ListJson(const std::vector<std::string>& list) {
    // Starts as an array so that an empty list is written as [] and not as null, which
    // ReadOptionalList would take for an absent list.
    Json array = Json::array();
    for (const std::string& entry : list) array.push_back(entry);
    return array;
}

Json WriteShellState(const ShellState& state) {
    Json json = Json::object();
    json["selectedPageId"] = StringOrNull(state.SelectedPageId);
    json["sidebarCollapsed"] = state.SidebarCollapsed;
    json["width"] = state.Width;
    json["height"] = state.Height;
    json["x"] = state.X;
    json["y"] = state.Y;
    json["maximized"] = state.Maximized;
    json["sidebarWidth"] = state.SidebarWidth;
    json["collapsedGroups"] = state.CollapsedGroups ? ListJson(*state.CollapsedGroups) : Json(nullptr);
    return json;
}

// Names are compared exactly, case included. RequireObject runs before the first member is read,
// and the record reaches the caller only after every member was accepted.
ShellState ReadShellState(const Json& json) {
    ShellState state;
    for (const auto& [name, value] : RequireObject(json).items()) {
        if (name == "selectedPageId")
            state.SelectedPageId = ReadOptionalString(value, "selectedPageId");
        else if (name == "sidebarCollapsed")
            state.SidebarCollapsed = ReadBool(value, "sidebarCollapsed");
        else if (name == "width")
            state.Width = ReadDouble(value, "width");
        else if (name == "height")
            state.Height = ReadDouble(value, "height");
        else if (name == "x")
            state.X = ReadInt32(value, "x");
        else if (name == "y")
            state.Y = ReadInt32(value, "y");
        else if (name == "maximized")
            state.Maximized = ReadBool(value, "maximized");
        else if (name == "sidebarWidth")
            state.SidebarWidth = ReadDouble(value, "sidebarWidth");
        else if (name == "collapsedGroups")
            state.CollapsedGroups = ReadOptionalList(value, "collapsedGroups");
    }
    return state;
}

Json WriteDefaultAppState(const DefaultAppState& state) {
    Json json = Json::object();
    json["promptDismissed"] = state.PromptDismissed;
    return json;
}

DefaultAppState ReadDefaultAppState(const Json& json) {
    DefaultAppState state;
    for (const auto& [name, value] : RequireObject(json).items())
        if (name == "promptDismissed") state.PromptDismissed = ReadBool(value, "promptDismissed");
    return state;
}

Json WriteToolCatalogState(const ToolCatalogState& state) {
    Json json = Json::object();
    json["favorites"] = ListJson(state.Favorites);
    json["recent"] = ListJson(state.Recent);
    return json;
}

ToolCatalogState ReadToolCatalogState(const Json& json) {
    ToolCatalogState state;
    for (const auto& [name, value] : RequireObject(json).items()) {
        if (name == "favorites")
            state.Favorites = ReadOptionalList(value, "favorites").value_or(std::vector<std::string>{});
        else if (name == "recent")
            state.Recent = ReadOptionalList(value, "recent").value_or(std::vector<std::string>{});
    }
    return state;
}

}  // namespace

// The static is built at the first call, safely even when two threads come at once, and the
// returned reference stays valid until the program ends. Inside this method the bare name
// ShellState means the method itself, so the record needs the vantle:: prefix; the same goes for
// the two below.
const JsonContract<ShellState>& ShellJsonContext::ShellState() {
    static const JsonContract<vantle::ShellState> contract{WriteShellState, ReadShellState};
    return contract;
}

const JsonContract<DefaultAppState>& ShellJsonContext::DefaultAppState() {
    static const JsonContract<vantle::DefaultAppState> contract{WriteDefaultAppState, ReadDefaultAppState};
    return contract;
}

const JsonContract<ToolCatalogState>& ShellJsonContext::ToolCatalogState() {
    static const JsonContract<vantle::ToolCatalogState> contract{WriteToolCatalogState, ReadToolCatalogState};
    return contract;
}

}  // namespace vantle
