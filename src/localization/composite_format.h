// Composite formatting as the localizer's texts use it ("{0}", "{1,8}", "{0:N2}"), with numbers formatted in
// a culture through ICU.
#pragma once

#include <unicode/locid.h>

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vantle {

// One argument of a composite format: numbers keep their type so that the culture formats them.
using FormatArgument = std::variant<std::int64_t, std::uint64_t, double, std::string>;

template <typename T>
FormatArgument ToFormatArgument(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::same_as<D, bool>) {
        return std::string(value ? "True" : "False");
    } else if constexpr (std::signed_integral<D>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::unsigned_integral<D>) {
        return static_cast<std::uint64_t>(value);
    } else if constexpr (std::floating_point<D>) {
        return static_cast<double>(value);
    } else {
        return std::string(std::string_view(value));
    }
}

// Formats a composite format ("{0}", "{1,8}", "{0:N2}", "{{" and "}}" for braces) with a culture given as an
// ICU locale name ("de", "en-US"). Standard numeric formats C is not supported; D, E, F, G, N, P, R, X and
// custom patterns ("#,##0.0") are. Throws FormatException for a malformed format or an index without an
// argument.
std::string FormatComposite(std::string_view cultureName, std::string_view format,
                            std::span<const FormatArgument> arguments);

// The locale that formats numbers for a culture name (the root locale for a name ICU cannot read); digits are
// always ASCII, as everywhere else in the program's texts.
icu::Locale FormattingLocale(std::string_view cultureName);

}  // namespace vantle
