// The small records the platform UI keeps in the state store, and how they travel as JSON: the shell's
// state ("shell"), the default-application prompt ("state.defaultApp") and the tool hub's favourites and
// recent tools ("tool-catalog"). Written indented, members in declared order, nulls written; read with
// comments and trailing commas accepted and unknown members skipped. A value of the wrong kind fails the
// whole read, which the state store reports as no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/state_store.h"

namespace vantle {

struct ShellState {
    std::optional<std::string> SelectedPageId;
    bool SidebarCollapsed = false;
    double Width = 0;
    double Height = 0;
    int X = 0;
    int Y = 0;
    bool Maximized = false;
    double SidebarWidth = 0;
    std::optional<std::vector<std::string>> CollapsedGroups;

    bool operator==(const ShellState&) const = default;
};

struct DefaultAppState {
    bool PromptDismissed = false;

    bool operator==(const DefaultAppState&) const = default;
};

// Both lists are never absent: the tool hub adds to them and searches them, so a stored null reads as an
// empty list.
struct ToolCatalogState {
    std::vector<std::string> Favorites;
    std::vector<std::string> Recent;

    bool operator==(const ToolCatalogState&) const = default;
};

struct ShellJsonContext {
    static constexpr const char* ShellStateName = "shell";
    static constexpr const char* DefaultAppStateName = "state.defaultApp";
    static constexpr const char* ToolCatalogStateName = "tool-catalog";

    static const JsonContract<vantle::ShellState>& ShellState();
    static const JsonContract<vantle::DefaultAppState>& DefaultAppState();
    static const JsonContract<vantle::ToolCatalogState>& ToolCatalogState();
};

}  // namespace vantle
