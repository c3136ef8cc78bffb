/*
 * Looks up interface texts by key for the current culture and fills in their arguments. String
 * tables are merged into one map per culture under tablesMutex_, while the chosen culture is an
 * immutable CultureState that is swapped under stateMutex_. A lookup takes a copy of that state,
 * copies the text out under a shared lock, and transforms or formats it with no lock held. Load
 * tables before calling SetCulture, because a name resolves only against the tables present at
 * that moment. Changes to tables or culture are announced to subscribers after the locks are
 * released.
 */
#include "localization/localizer.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "localization/pseudo_localizer.h"

namespace vantle {

namespace {

// A missing text shows its own key between white square brackets, so a gap is visible on screen
// and does not throw.
std::string MissingKey(std::string_view key) {
    return "\u27E6" + std::string(key) + "\u27E7";
}

}  // namespace

// Not changed once For has returned it, so a reader can go on using its copy while another thread
// switches the culture.
struct Localizer::CultureState {
    std::string name;
    std::string formatName;
    bool rightToLeft = false;
    bool pseudo = false;

    static std::shared_ptr<const CultureState> For(std::string name) {
        auto state = std::make_shared<CultureState>();
        state->pseudo = name == PseudoCulture;
        state->formatName = state->pseudo ? "en-US" : name;
        state->rightToLeft = !state->pseudo && FormattingLocale(state->formatName).isRightToLeft();
        // Moved last, because the lines above still read name.
        state->name = std::move(name);
        return state;
    }
};

// Starts in the fallback culture without resolving it, as no table is loaded yet.
Localizer::Localizer() : state_(CultureState::For(std::string(FallbackCulture))) {}
Localizer::~Localizer() = default;

namespace {
std::mutex currentMutex;
// A function-local static is built on first use, so it also works when called during static
// initialization. Callers hold currentMutex.
std::shared_ptr<Localizer>& CurrentSlot() {
    static std::shared_ptr<Localizer> current;
    return current;
}
}  // namespace

// Creates the instance on demand, also after SetCurrent was given null. The returned pointer keeps
// a replaced localizer alive for its caller.
std::shared_ptr<Localizer> Localizer::Current() {
    std::lock_guard lock(currentMutex);
    auto& slot = CurrentSlot();
    if (!slot) slot = std::make_shared<Localizer>();
    return slot;
}

void Localizer::SetCurrent(std::shared_ptr<Localizer> localizer) {
    std::lock_guard lock(currentMutex);
    CurrentSlot() = std::move(localizer);
}

std::shared_ptr<const Localizer::CultureState> Localizer::State() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

// The caller holds tablesMutex_ exclusively. Cultures are keyed in lower case but keep the
// spelling of the first table: "de-AT" followed by "de-at" gives one table named "de-AT". For a
// key in both, the later text wins.
void Localizer::MergeLocked(const StringTable& table) {
    const std::string key = ToLowerAscii(table.Culture);
    if (!table.IsReviewed) unreviewed_.insert(key);  // a culture never leaves this set
    auto [it, inserted] = tables_.try_emplace(key);
    if (inserted) it->second.name = table.Culture;
    for (const auto& [entryKey, entry] : table.Entries) it->second.entries.insert_or_assign(entryKey, entry);
}

void Localizer::AddTables(std::span<const StringTable> tables) {
    {
        std::unique_lock lock(tablesMutex_);
        for (const StringTable& table : tables) MergeLocked(table);
    }
    // Raised after the lock is gone: a handler that calls Get takes the same mutex and would
    // otherwise block on its own thread.
    RaiseChanges();
}

void Localizer::AddAssembly(std::string_view resourceFolder) {
    // Tables are parsed as they are merged: a broken table stops here, after the ones before it.
    for (const auto& name : StringTable::EmbeddedTableNames(resourceFolder)) {
        // Loaded before the lock is taken, so readers wait for the merge but not for the parsing.
        const StringTable table = StringTable::LoadEmbeddedTable(resourceFolder, name);
        std::unique_lock lock(tablesMutex_);
        MergeLocked(table);
    }
    RaiseChanges();
}

// The first variable that is set and not empty decides, even when it says "C"; later ones are then
// not consulted. "de_AT.UTF-8" is cut at the dot and becomes "de-AT".
std::string Localizer::SystemUiCultureName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX") return {};
        std::replace(name.begin(), name.end(), '_', '-');
        return name;
    }
    return {};
}

// Maps a requested name to the pseudo culture, the name of a loaded table or the fallback culture.
// An empty or blank name stands for the system's language.
std::string Localizer::Resolve(std::string_view name) const {
    const std::string trimmed = TrimWhiteSpace(name);
    // Checked before the tables, since the pseudo culture needs none, and returned in its fixed
    // spelling because CultureState::For compares exactly.
    if (EqualsIgnoringAsciiCase(trimmed, PseudoCulture)) return std::string(PseudoCulture);
    std::string source = trimmed.empty() ? SystemUiCultureName() : trimmed;
    std::replace(source.begin(), source.end(), '_', '-');
    if (source.empty()) return std::string(FallbackCulture);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(source, status);
    // The language is also empty for a tag such as "und", which names none and so has no table to
    // look for.
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
        return std::string(FallbackCulture);

    // The chain of parents: the culture itself, its language with its script when a region narrowed it
    // (zh-CN gives zh-Hans), then the language alone.
    std::vector<std::string> chain;
    status = U_ZERO_ERROR;
    chain.push_back(locale.toLanguageTag<std::string>(status));
    const std::string language = locale.getLanguage();
    std::string script = locale.getScript();
    // With only "de-AT" and "de" to go by, the likely script is Latn and the chain is de-AT,
    // de-Latn, de. A plain "zh" has no region, so no script is guessed for it.
    if (*locale.getCountry() != '\0' || *locale.getVariant() != '\0') {
        if (script.empty()) {
            icu::Locale maximized(locale);
            status = U_ZERO_ERROR;
            maximized.addLikelySubtags(status);
            if (U_SUCCESS(status)) script = maximized.getScript();
        }
    }
    if (!script.empty()) chain.push_back(language + "-" + script);
    chain.push_back(language);

    std::shared_lock lock(tablesMutex_);
    for (const auto& candidate : chain) {
        // Returns the table's own spelling, not the requested one, so that SetCulture can compare
        // names exactly.
        if (auto it = tables_.find(ToLowerAscii(candidate)); it != tables_.end()) return it->second.name;
    }
    return std::string(FallbackCulture);
}

void Localizer::SetCulture(std::string_view name) {
    // Resolved before stateMutex_ is taken, so this lock and tablesMutex_ are not held together.
    std::string resolved = Resolve(name);
    std::shared_ptr<const CultureState> state;
    {
        std::lock_guard lock(stateMutex_);
        // Asking for the culture already in use notifies nobody and leaves ICU's default alone.
        if (state_->name == resolved) return;
        state_ = CultureState::For(std::move(resolved));
        state = state_;
    }
    // Formatting done elsewhere through ICU's default (dates, collation) follows the interface language too.
    UErrorCode status = U_ZERO_ERROR;
    // Changes the default of the whole process. For the pseudo culture this is en-US.
    icu::Locale::setDefault(FormattingLocale(state->formatName), status);
    RaiseChanges();
}

std::string Localizer::CultureName() const {
    return State()->name;
}
std::string Localizer::FormatCulture() const {
    return State()->formatName;
}
bool Localizer::IsRightToLeft() const {
    return State()->rightToLeft;
}

std::vector<std::string> Localizer::AvailableCultures() const {
    std::vector<std::string> names;
    {
        std::shared_lock lock(tablesMutex_);
        for (const auto& [key, table] : tables_) names.push_back(table.name);
    }
    // Sorted by the spelling shown to callers, as the map is keyed by the lower-case form.
    std::sort(names.begin(), names.end());
    return names;
}

// A culture counts as reviewed unless one of its tables said otherwise, so an unknown name gives
// true.
bool Localizer::IsReviewed(std::string_view culture) const {
    std::shared_lock lock(tablesMutex_);
    return !unreviewed_.contains(ToLowerAscii(culture));
}

// Tries the culture, then its language, then the fallback: zh-Hans, zh, fallback. The caller holds
// tablesMutex_ and must copy what it needs before releasing it, because the pointer leads into the
// tables. Null means that none of them has the key.
const LocalizedEntry* Localizer::FindLocked(const CultureState& state, std::string_view key) const {
    const std::string lookup = state.pseudo ? std::string(FallbackCulture) : state.name;
    const std::string keyText(key);
    auto findIn = [&](std::string_view culture) -> const LocalizedEntry* {
        auto table = tables_.find(ToLowerAscii(culture));
        if (table == tables_.end()) return nullptr;
        auto entry = table->second.entries.find(keyText);
        return entry == table->second.entries.end() ? nullptr : &entry->second;
    };
    if (const auto* entry = findIn(lookup)) return entry;
    // Without a hyphen, find gives npos and the language equals the whole name, so the same table
    // is not searched twice.
    const std::string_view language = std::string_view(lookup).substr(0, lookup.find('-'));
    if (!EqualsIgnoringAsciiCase(language, lookup)) {
        if (const auto* entry = findIn(language)) return entry;
    }
    return findIn(FallbackCulture);
}

// Returns the text without running it through FormatComposite, so placeholders and doubled braces
// are still in it.
std::string Localizer::Get(std::string_view key) const {
    const auto state = State();
    std::string text;
    {
        std::shared_lock lock(tablesMutex_);
        const LocalizedEntry* entry = FindLocked(*state, key);
        text = entry ? entry->Primary() : MissingKey(key);
    }
    return state->pseudo ? PseudoLocalizer::Transform(text) : text;
}

std::string Localizer::FormatWith(std::string_view key, std::span<const FormatArgument> arguments) const {
    const auto state = State();
    std::string text;
    {
        std::shared_lock lock(tablesMutex_);
        const LocalizedEntry* entry = FindLocked(*state, key);
        text = entry ? entry->Primary() : MissingKey(key);
    }
    // Transformed before formatting, so that the inserted values keep their normal form.
    if (state->pseudo) text = PseudoLocalizer::Transform(text);
    return FormatComposite(state->formatName, text, arguments);
}

// The count only selects the form; to appear in the text it must also be among the arguments. An
// entry without plural forms uses its primary text.
std::string Localizer::PluralWith(std::string_view key, std::int64_t count,
                                  std::span<const FormatArgument> arguments) const {
    const auto state = State();
    std::string text;
    {
        std::shared_lock lock(tablesMutex_);
        const LocalizedEntry* entry = FindLocked(*state, key);
        if (entry == nullptr) {
            text = MissingKey(key);
        } else if (entry->PluralForms) {
            const auto& forms = *entry->PluralForms;
            auto form = forms.find(PluralRules::GetCategory(state->name, count));
            // A category the entry does not define falls back to Other, and if that is absent too
            // the text is empty.
            if (form == forms.end()) form = forms.find(PluralCategory::Other);
            text = form != forms.end() ? form->second : std::string();
        } else {
            text = entry->Primary();
        }
    }
    if (state->pseudo) text = PseudoLocalizer::Transform(text);
    return FormatComposite(state->formatName, text, arguments);
}

// Looks in the fallback table alone, so a key that exists only in another culture gives false.
bool Localizer::HasKey(std::string_view key) const {
    std::shared_lock lock(tablesMutex_);
    // The name is not lowered here as in FindLocked, so it has to match the lower-case key as
    // written.
    auto table = tables_.find(std::string(FallbackCulture));
    return table != tables_.end() && table->second.entries.contains(std::string(key));
}

int Localizer::Subscribe(PropertyChangedHandler handler) {
    std::lock_guard lock(handlersMutex_);
    handlers_.emplace_back(nextSubscription_, std::move(handler));
    return nextSubscription_++;
}

// An unknown number is ignored. A round of notifications already running works on its own copy and
// may still call the removed handler.
void Localizer::Unsubscribe(int subscription) {
    std::lock_guard lock(handlersMutex_);
    std::erase_if(handlers_, [&](const auto& pair) { return pair.first == subscription; });
}

// Handlers are copied first and called without the lock, so they may subscribe or unsubscribe
// themselves. They run on the thread that made the change.
void Localizer::RaiseChanges() {
    std::vector<PropertyChangedHandler> handlers;
    {
        std::lock_guard lock(handlersMutex_);
        for (const auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    // All four names are sent whatever changed, each to every handler before the next name. An
    // exception from a handler ends the round and reaches the caller.
    for (std::string_view property : {"Item[]", "CultureName", "IsRightToLeft", "AvailableCultures"})
        for (const auto& handler : handlers) handler(property);
}

}  // namespace vantle
