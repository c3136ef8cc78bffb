#include "localization/localizer.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "localization/pseudo_localizer.h"

namespace vantle {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

std::string MissingKey(std::string_view key) {
    return "\u27E6" + std::string(key) + "\u27E7";
}

// The formatting locale of a culture name; digits are always ASCII, as everywhere else in the program's
// texts.
icu::Locale FormattingLocale(std::string_view cultureName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(std::string(cultureName), status);
    if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
    status = U_ZERO_ERROR;
    locale.setKeywordValue("numbers", "latn", status);
    return locale;
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

[[noreturn]] void BadFormat() {
    throw FormatException("Input string was not in a correct format.");
}

struct NumberSpec {
    char kind = 'G';  // upper-case standard format letter, or 0 for a custom pattern
    int precision = -1;
    std::string_view pattern;
};

NumberSpec ParseNumberSpec(std::string_view format) {
    NumberSpec spec;
    if (format.empty()) return spec;
    const char letter = format.front();
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    const std::string_view digits = format.substr(1);
    const bool digitsOnly = digits.size() <= 3 && std::all_of(digits.begin(), digits.end(),
                                                              [](char c) { return c >= '0' && c <= '9'; });
    if (isLetter && digitsOnly) {
        spec.kind = static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter);
        if (!digits.empty()) spec.precision = std::atoi(std::string(digits).c_str());
        return spec;
    }
    spec.kind = 0;
    spec.pattern = format;
    return spec;
}

std::string FormatNumber(const icu::Locale& locale, const FormatArgument& value, std::string_view format) {
    using namespace icu::number;
    const NumberSpec spec = ParseNumberSpec(format);
    const bool integral = !std::holds_alternative<double>(value);
    UErrorCode status = U_ZERO_ERROR;

    if (spec.kind == 'X' && integral) {
        const std::uint64_t bits = std::holds_alternative<std::int64_t>(value)
                                       ? static_cast<std::uint64_t>(std::get<std::int64_t>(value))
                                       : std::get<std::uint64_t>(value);
        static const char* const lower = "0123456789abcdef";
        static const char* const upper = "0123456789ABCDEF";
        const bool isUpper = format.front() == 'X';
        std::string hex;
        for (std::uint64_t v = bits; v != 0 || hex.empty(); v >>= 4)
            hex.insert(hex.begin(), (isUpper ? upper : lower)[v & 15]);
        if (spec.precision > static_cast<int>(hex.size()))
            hex.insert(0, static_cast<std::size_t>(spec.precision) - hex.size(), '0');
        return hex;
    }

    if (spec.kind == 0) {
        // A custom pattern such as "#,##0.00", with the culture's symbols.
        icu::DecimalFormatSymbols symbols(locale, status);
        icu::DecimalFormat decimal(icu::UnicodeString::fromUTF8(std::string(spec.pattern)), symbols, status);
        if (U_FAILURE(status)) BadFormat();
        decimal.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
        icu::UnicodeString out;
        if (std::holds_alternative<double>(value)) {
            decimal.format(std::get<double>(value), out);
        } else if (std::holds_alternative<std::int64_t>(value)) {
            decimal.format(static_cast<int64_t>(std::get<std::int64_t>(value)), out);
        } else {
            decimal.format(static_cast<double>(std::get<std::uint64_t>(value)), out);
        }
        return ToUtf8(out);
    }

    LocalizedNumberFormatter formatter =
        NumberFormatter::withLocale(locale).roundingMode(UNUM_ROUND_HALFUP).grouping(UNUM_GROUPING_OFF);
    const int fraction = spec.precision < 0 ? 2 : spec.precision;
    switch (spec.kind) {
        case 'N':
            formatter =
                formatter.grouping(UNUM_GROUPING_ON_ALIGNED).precision(Precision::fixedFraction(fraction));
            break;
        case 'F':
            formatter = formatter.precision(Precision::fixedFraction(fraction));
            break;
        case 'P':
            formatter = formatter.unit(icu::NoUnit::percent())
                            .scale(Scale::powerOfTen(2))
                            .grouping(UNUM_GROUPING_ON_ALIGNED)
                            .precision(Precision::fixedFraction(fraction));
            break;
        case 'D':
            if (integral) {
                formatter = formatter.precision(Precision::integer())
                                .integerWidth(IntegerWidth::zeroFillTo(std::max(spec.precision, 1)));
            }
            break;
        default:  // G, R and letters we do not know: the shortest text that reads back, no grouping
            formatter = formatter.precision(spec.kind == 'G' && spec.precision > 0
                                                ? Precision::maxSignificantDigits(spec.precision)
                                                : Precision::unlimited());
            break;
    }
    FormattedNumber result;
    if (std::holds_alternative<double>(value)) {
        result = formatter.formatDouble(std::get<double>(value), status);
    } else if (std::holds_alternative<std::int64_t>(value)) {
        result = formatter.formatInt(std::get<std::int64_t>(value), status);
    } else {
        const std::string digits = std::to_string(std::get<std::uint64_t>(value));
        result = formatter.formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())),
                                         status);
    }
    if (U_FAILURE(status)) BadFormat();
    return ToUtf8(result.toString(status));
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCodePoint(text, at);
    return count;
}

}  // namespace

std::string FormatComposite(std::string_view cultureName, std::string_view format,
                            std::span<const FormatArgument> arguments) {
    std::string out;
    out.reserve(format.size() + 16);
    std::optional<icu::Locale> locale;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            BadFormat();
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        // {index[,alignment][:format]}
        std::size_t at = i + 1;
        std::size_t index = 0;
        const std::size_t digitsStart = at;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
            index = index * 10 + static_cast<std::size_t>(format[at] - '0');
            if (index > 1'000'000) BadFormat();
            ++at;
        }
        if (at == digitsStart) BadFormat();
        while (at < format.size() && format[at] == ' ') ++at;
        long alignment = 0;
        if (at < format.size() && format[at] == ',') {
            ++at;
            while (at < format.size() && format[at] == ' ') ++at;
            bool negative = false;
            if (at < format.size() && format[at] == '-') {
                negative = true;
                ++at;
            }
            const std::size_t start = at;
            while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
                alignment = alignment * 10 + (format[at] - '0');
                if (alignment > 1'000'000) BadFormat();
                ++at;
            }
            if (at == start) BadFormat();
            if (negative) alignment = -alignment;
            while (at < format.size() && format[at] == ' ') ++at;
        }
        std::string_view itemFormat;
        if (at < format.size() && format[at] == ':') {
            const std::size_t start = ++at;
            while (at < format.size() && format[at] != '}') ++at;
            itemFormat = format.substr(start, at - start);
        }
        if (at >= format.size() || format[at] != '}') BadFormat();
        if (index >= arguments.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument "
                "list.");
        std::string text;
        const FormatArgument& argument = arguments[index];
        if (const auto* s = std::get_if<std::string>(&argument)) {
            text = *s;
        } else {
            if (!locale) locale = FormattingLocale(cultureName);
            text = FormatNumber(*locale, argument, itemFormat);
        }
        const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        const std::size_t length = CodePointCount(text);
        if (length < width) {
            const std::string padding(width - length, ' ');
            text = alignment < 0 ? text + padding : padding + text;
        }
        out += text;
        i = at;
    }
    return out;
}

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
        state->name = std::move(name);
        return state;
    }
};

Localizer::Localizer() : state_(CultureState::For(std::string(FallbackCulture))) {}
Localizer::~Localizer() = default;

namespace {
std::mutex currentMutex;
std::shared_ptr<Localizer>& CurrentSlot() {
    static std::shared_ptr<Localizer> current;
    return current;
}
}  // namespace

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

void Localizer::MergeLocked(const StringTable& table) {
    const std::string key = Lower(table.Culture);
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
    RaiseChanges();
}

void Localizer::AddAssembly(std::string_view resourceFolder) {
    // Tables are parsed as they are merged: a broken table stops here, after the ones before it.
    for (const auto& name : StringTable::EmbeddedTableNames(resourceFolder)) {
        const StringTable table = StringTable::LoadEmbeddedTable(resourceFolder, name);
        std::unique_lock lock(tablesMutex_);
        MergeLocked(table);
    }
    RaiseChanges();
}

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

std::string Localizer::Resolve(std::string_view name) const {
    const std::string trimmed = TrimWhiteSpace(name);
    if (EqualsIgnoringCase(trimmed, PseudoCulture)) return std::string(PseudoCulture);
    std::string source = trimmed.empty() ? SystemUiCultureName() : trimmed;
    std::replace(source.begin(), source.end(), '_', '-');
    if (source.empty()) return std::string(FallbackCulture);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(source, status);
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0')
        return std::string(FallbackCulture);

    // The chain of parents: the culture itself, its language with its script when a region narrowed it
    // (zh-CN gives zh-Hans), then the language alone.
    std::vector<std::string> chain;
    status = U_ZERO_ERROR;
    chain.push_back(locale.toLanguageTag<std::string>(status));
    const std::string language = locale.getLanguage();
    std::string script = locale.getScript();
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
        if (auto it = tables_.find(Lower(candidate)); it != tables_.end()) return it->second.name;
    }
    return std::string(FallbackCulture);
}

void Localizer::SetCulture(std::string_view name) {
    std::string resolved = Resolve(name);
    std::shared_ptr<const CultureState> state;
    {
        std::lock_guard lock(stateMutex_);
        if (state_->name == resolved) return;
        state_ = CultureState::For(std::move(resolved));
        state = state_;
    }
    // Formatting done elsewhere through ICU's default (dates, collation) follows the interface language too.
    UErrorCode status = U_ZERO_ERROR;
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
    std::sort(names.begin(), names.end());
    return names;
}

bool Localizer::IsReviewed(std::string_view culture) const {
    std::shared_lock lock(tablesMutex_);
    return !unreviewed_.contains(Lower(culture));
}

const LocalizedEntry* Localizer::FindLocked(const CultureState& state, std::string_view key) const {
    const std::string lookup = state.pseudo ? std::string(FallbackCulture) : state.name;
    const std::string keyText(key);
    auto findIn = [&](std::string_view culture) -> const LocalizedEntry* {
        auto table = tables_.find(Lower(culture));
        if (table == tables_.end()) return nullptr;
        auto entry = table->second.entries.find(keyText);
        return entry == table->second.entries.end() ? nullptr : &entry->second;
    };
    if (const auto* entry = findIn(lookup)) return entry;
    const std::string_view language = std::string_view(lookup).substr(0, lookup.find('-'));
    if (!EqualsIgnoringCase(language, lookup)) {
        if (const auto* entry = findIn(language)) return entry;
    }
    return findIn(FallbackCulture);
}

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
    if (state->pseudo) text = PseudoLocalizer::Transform(text);
    return FormatComposite(state->formatName, text, arguments);
}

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
            if (form == forms.end()) form = forms.find(PluralCategory::Other);
            text = form != forms.end() ? form->second : std::string();
        } else {
            text = entry->Primary();
        }
    }
    if (state->pseudo) text = PseudoLocalizer::Transform(text);
    return FormatComposite(state->formatName, text, arguments);
}

bool Localizer::HasKey(std::string_view key) const {
    std::shared_lock lock(tablesMutex_);
    auto table = tables_.find(std::string(FallbackCulture));
    return table != tables_.end() && table->second.entries.contains(std::string(key));
}

int Localizer::Subscribe(PropertyChangedHandler handler) {
    std::lock_guard lock(handlersMutex_);
    handlers_.emplace_back(nextSubscription_, std::move(handler));
    return nextSubscription_++;
}

void Localizer::Unsubscribe(int subscription) {
    std::lock_guard lock(handlersMutex_);
    std::erase_if(handlers_, [&](const auto& pair) { return pair.first == subscription; });
}

void Localizer::RaiseChanges() {
    std::vector<PropertyChangedHandler> handlers;
    {
        std::lock_guard lock(handlersMutex_);
        for (const auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    for (std::string_view property : {"Item[]", "CultureName", "IsRightToLeft", "AvailableCultures"})
        for (const auto& handler : handlers) handler(property);
}

}  // namespace vantle
