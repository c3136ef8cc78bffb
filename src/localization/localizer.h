// The process-wide text lookup: merged string tables, the current culture with its fallback chain, composite
// formatting in the formatting culture, plural forms, the pseudo-locale, reading direction and change
// announcements.
//
// Thread safety: tables and the culture may change while other threads look texts up and format them. A
// lookup or a format call works on one consistent snapshot of the culture (name, formatting locale,
// direction), so a concurrent SetCulture gives either the old or the new culture's result, never a mix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "localization/composite_format.h"
#include "localization/string_table.h"

namespace vantle {

class Localizer {
public:
    static constexpr std::string_view FallbackCulture = "en";
    static constexpr std::string_view PseudoCulture = "qps-ploc";

    using PropertyChangedHandler = std::function<void(std::string_view propertyName)>;

    Localizer();
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // The process-wide instance, created empty on first use; it can be replaced.
    static std::shared_ptr<Localizer> Current();
    static void SetCurrent(std::shared_ptr<Localizer> localizer);

    // Merges tables in order (later tables win per key), then announces the change.
    void AddTables(std::span<const StringTable> tables);
    // The tables embedded in a Qt resource folder (see StringTable::LoadEmbedded). A table that fails to
    // parse stops the walk with its failure; the tables before it stay merged.
    void AddAssembly(std::string_view resourceFolder);

    // Resolves the name (parents, the system's language for a blank name, "en" for unknown names and cultures
    // without tables, "qps-ploc" in any letter case) and switches to it when it differs.
    void SetCulture(std::string_view name);
    std::string CultureName() const;
    // The culture that formats numbers: "en-US" while the pseudo-locale is on, else the current culture.
    std::string FormatCulture() const;
    bool IsRightToLeft() const;
    std::vector<std::string> AvailableCultures() const;
    bool IsReviewed(std::string_view culture) const;

    std::string operator[](std::string_view key) const { return Get(key); }
    // The text of the key; "⟦key⟧" when no table has it.
    std::string Get(std::string_view key) const;
    template <typename... Args>
    std::string Format(std::string_view key, Args&&... args) const {
        const FormatArgument arguments[] = {ToFormatArgument(std::forward<Args>(args))..., std::string()};
        return FormatWith(key, std::span<const FormatArgument>(arguments, sizeof...(Args)));
    }
    // The plural form for the count, formatted with the count as {0} and the further arguments after it.
    template <typename... Args>
    std::string Plural(std::string_view key, std::int64_t count, Args&&... args) const {
        const FormatArgument arguments[] = {FormatArgument(count),
                                            ToFormatArgument(std::forward<Args>(args))...};
        return PluralWith(key, count, std::span<const FormatArgument>(arguments, sizeof...(Args) + 1));
    }
    bool HasKey(std::string_view key) const;

    std::string FormatWith(std::string_view key, std::span<const FormatArgument> arguments) const;
    std::string PluralWith(std::string_view key, std::int64_t count,
                           std::span<const FormatArgument> arguments) const;

    // Change announcements: "Item[]", "CultureName", "IsRightToLeft", "AvailableCultures", in that order,
    // after tables were added and after the culture changed. Handlers run on the thread that made the change.
    int Subscribe(PropertyChangedHandler handler);
    void Unsubscribe(int subscription);

    // The operating system's interface language as a culture name ("pt-BR" from LANG=pt_BR.UTF-8; empty when
    // the system names none or the C locale).
    static std::string SystemUiCultureName();

private:
    struct CultureState;
    struct Table {
        std::string name;  // as first added
        std::unordered_map<std::string, LocalizedEntry> entries;
    };

    std::shared_ptr<const CultureState> State() const;
    const LocalizedEntry* FindLocked(const CultureState& state, std::string_view key) const;
    std::string Resolve(std::string_view name) const;
    void MergeLocked(const StringTable& table);
    void RaiseChanges();

    mutable std::shared_mutex tablesMutex_;
    std::unordered_map<std::string, Table> tables_;  // by lower-case culture name
    std::unordered_set<std::string> unreviewed_;     // lower-case culture names

    mutable std::mutex stateMutex_;
    std::shared_ptr<const CultureState> state_;

    std::mutex handlersMutex_;
    int nextSubscription_ = 1;
    std::vector<std::pair<int, PropertyChangedHandler>> handlers_;
};

}  // namespace vantle
