/*
 * Turns a composite format and its typed arguments into text. FormatComposite scans the format
 * once, copies literal characters and passes numeric arguments to FormatNumber, which chooses
 * between a hexadecimal routine, an ICU DecimalFormat for custom patterns and ICU's number
 * formatter for the standard letters. The locale comes from FormattingLocale, so separators follow
 * the culture while digits stay ASCII. Malformed formats and patterns ICU rejects end in a
 * FormatException, and the text built so far is dropped.
 */
#include "localization/composite_format.h"

#include <unicode/decimfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"

namespace vantle {

icu::Locale FormattingLocale(std::string_view cultureName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(std::string(cultureName), status);
    if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
    // ICU calls do nothing when handed a failed status, so the error of a failed parse is cleared
    // before the digits are set. Without "latn", a culture such as ar-EG would print Arabic-Indic
    // digits.
    status = U_ZERO_ERROR;
    locale.setKeywordValue("numbers", "latn", status);
    return locale;
}

namespace {

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

[[noreturn]] void BadFormat() {
    throw FormatException("Input string was not in a correct format.");
}

// A precision of -1 means none was given, which differs from 0: "N" prints two decimals, "N0"
// prints none. The pattern is a view into the caller's format and must not outlive it.
struct NumberFormat {
    char kind = 'G';  // upper-case standard format letter, or 0 for a custom pattern
    int precision = -1;
    std::string_view pattern;
};

// One letter with at most three digits is a standard format, anything else a custom pattern. "n2"
// gives kind 'N' with precision 2; "0.00" starts with no letter and "N1234" has too many digits,
// so both become patterns.
NumberFormat ParseNumberFormat(std::string_view format) {
    NumberFormat spec;
    if (format.empty()) return spec;
    const char letter = format.front();
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    const std::string_view digits = format.substr(1);
    // A lone letter passes too, because all_of is true for an empty range. The limit of three
    // digits keeps the precision at 999 or less.
    const bool digitsOnly = digits.size() <= 3 && std::all_of(digits.begin(), digits.end(),
                                                              [](char c) { return c >= '0' && c <= '9'; });
    if (isLetter && digitsOnly) {
        spec.kind = ToUpperAscii(letter);
        if (!digits.empty()) spec.precision = std::atoi(std::string(digits).c_str());
        return spec;
    }
    spec.kind = 0;
    spec.pattern = format;
    return spec;
}

// Hexadecimal comes first because it works on the bits and needs no culture. A double with 'X'
// skips that branch and ends in the default case of the switch.
std::string FormatNumber(const icu::Locale& locale, const FormatArgument& value, std::string_view format) {
    using namespace icu::number;
    const NumberFormat spec = ParseNumberFormat(format);
    const bool integral = !std::holds_alternative<double>(value);
    UErrorCode status = U_ZERO_ERROR;

    if (spec.kind == 'X' && integral) {
        // A negative value shows its 64-bit two's complement, so -1 under "x" gives sixteen f
        // digits.
        const std::uint64_t bits = std::holds_alternative<std::int64_t>(value)
                                       ? static_cast<std::uint64_t>(std::get<std::int64_t>(value))
                                       : std::get<std::uint64_t>(value);
        static const char* const lower = "0123456789abcdef";
        static const char* const upper = "0123456789ABCDEF";
        const bool isUpper = format.front() == 'X';
        std::string hex;
        // Each turn puts the digit for the lowest four bits in front. The test for an empty string
        // makes zero run once and give "0".
        for (std::uint64_t v = bits; v != 0 || hex.empty(); v >>= 4)
            hex.insert(hex.begin(), (isUpper ? upper : lower)[v & 15]);
        // The size is cast to int so that a missing precision (-1) compares as negative, not as a
        // huge unsigned number. 255 under "X4" is "FF" here and gets two zeros: "00FF".
        if (spec.precision > static_cast<int>(hex.size()))
            hex.insert(0, static_cast<std::size_t>(spec.precision) - hex.size(), '0');
        return hex;
    }

    if (spec.kind == 0) {
        // A custom pattern such as "#,##0.00", with the culture's symbols.
        icu::DecimalFormatSymbols symbols(locale, status);
        // The constructor parses the pattern and reports a bad one through status, so the check
        // has to come before the object is used.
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

    // Halves round away from zero: 0.125 under "F2" gives 0.13, where ICU's own default, half to
    // even, would give 0.12. Grouping starts switched off, and only N and P turn it on.
    LocalizedNumberFormatter formatter =
        NumberFormatter::withLocale(locale).roundingMode(UNUM_ROUND_HALFUP).grouping(UNUM_GROUPING_OFF);
    const int fraction = spec.precision < 0 ? 2 : spec.precision;
    switch (spec.kind) {
        case 'N':
            // This grouping mode also separates four-digit numbers in cultures that usually leave
            // them together, such as Spanish. 1234.5 under "N2" is "1,234.50" in en-US.
            formatter =
                formatter.grouping(UNUM_GROUPING_ON_ALIGNED).precision(Precision::fixedFraction(fraction));
            break;
        case 'F':
            formatter = formatter.precision(Precision::fixedFraction(fraction));
            break;
        case 'P':
            // The percent unit only adds the sign, so the scale has to do the multiplying: 0.256
            // under "P0" becomes 25.6 and then 26%.
            formatter = formatter.unit(icu::NoUnit::percent())
                            .scale(Scale::powerOfTen(2))
                            .grouping(UNUM_GROUPING_ON_ALIGNED)
                            .precision(Precision::fixedFraction(fraction));
            break;
        case 'D':
            // ICU rejects a negative width, so max turns a missing precision (-1) into 1. 7 under
            // "D3" gives "007".
            if (integral) {
                formatter = formatter.precision(Precision::integer())
                                .integerWidth(IntegerWidth::zeroFillTo(std::max(spec.precision, 1)));
            }
            break;
        default:  // G, R and letters we do not know: the shortest text that reads back, no grouping
            // 1234.5 under "G3" keeps three significant digits and gives 1230; "G" and "G0" keep
            // them all.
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
        // formatInt takes a signed 64-bit value, so unsigned numbers go in as decimal text, which
        // keeps every digit above 9223372036854775807.
        const std::string digits = std::to_string(std::get<std::uint64_t>(value));
        result = formatter.formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())),
                                         status);
    }
    if (U_FAILURE(status)) BadFormat();
    return ToUtf8(result.toString(status));
}

// Counts code points, not bytes, so that an accented letter of two bytes takes one column of
// padding. NextCodePoint moves the position forward, which is why the loop does not.
std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextCodePoint(text, at);
    return count;
}

}  // namespace

// For "{0,6:N1}" with 2.5 in en-US, the index is 0, the alignment 6 and the item format "N1"; the
// number becomes "2.5" and three spaces go in front.
std::string FormatComposite(std::string_view cultureName, std::string_view format,
                            std::span<const FormatArgument> arguments) {
    std::string out;
    out.reserve(format.size() + 16);
    // Built at the first numeric argument and reused for later ones, so a format with text
    // arguments alone costs no locale lookup.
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
            // Tested after every digit, so a long run of digits cannot overflow the index.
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
            // A comma must be followed by a number: "{0,}" and "{0,-}" are malformed.
            if (at == start) BadFormat();
            if (negative) alignment = -alignment;
            while (at < format.size() && format[at] == ' ') ++at;
        }
        // The item format runs up to the next closing brace and so cannot contain one. Spaces
        // after the colon belong to it.
        std::string_view itemFormat;
        if (at < format.size() && format[at] == ':') {
            const std::size_t start = ++at;
            while (at < format.size() && format[at] != '}') ++at;
            itemFormat = format.substr(start, at - start);
        }
        // Catches both a placeholder cut off by the end of the text ("{0") and a stray character
        // in it ("{0x}").
        if (at >= format.size() || format[at] != '}') BadFormat();
        if (index >= arguments.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument "
                "list.");
        std::string text;
        const FormatArgument& argument = arguments[index];
        // Text arguments go in unchanged and ignore the item format; the alignment still applies
        // to them.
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
        // Leaves i on the closing brace, which the loop's own step then passes. Inserted text is
        // not scanned again, so braces inside an argument stay as they are.
        i = at;
    }
    return out;
}

}  // namespace vantle
