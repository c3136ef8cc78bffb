/*
 * Builds output file names from templates and decides whether a candidate path can be written,
 * skipped or must be renamed. ExpandTemplate fills in the tokens, with counters and dates
 * formatted by the local helpers, and sanitizes the finished text as a whole, so a value from any
 * token ends up as part of one file name. Resolve works on a full path, compares it with the
 * source first and asks the exists test afterwards, and turns to NextFreeName when the policy
 * calls for a new name. No file is created here.
 */
#include "core/filesystem/output_path_resolver.h"

#include <algorithm>
#include <cstdio>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "core/filesystem/path_guard.h"

namespace fs = std::filesystem;

namespace vantle {

namespace {

bool IsForbidden(char32_t c) {
    switch (c) {
        case U'<':
        case U'>':
        case U':':
        case U'"':
        case U'/':
        case U'\\':
        case U'|':
        case U'?':
        case U'*':
            return true;
        default:
            return IsControlCharacter(c);
    }
}

bool DefaultExists(const fs::path& path) {
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link counts as taken. So does a
    // path whose status can't be determined, because only a definite "not found" is free.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Digits is a minimum width that leaves out the sign, and longer numbers are not cut: -5 with 3
// digits gives "-005", 1234 with 3 gives "1234".
std::string PadNumber(long long value, int digits) {
    std::string text = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

// Numeric formats of the kind naming templates use: "" (plain), "0"/"000"/"#0" (zero placeholders give the
// minimum width, other characters are copied), "D"/"Dn".
std::string FormatCounter(int counter, std::string_view format) {
    if (format.empty()) return std::to_string(counter);
    // "D3" turns 7 into "007", and "D" alone means no padding. A "D" followed by anything but
    // digits falls through and is treated as a placeholder format.
    if ((format[0] == 'D' || format[0] == 'd') &&
        std::all_of(format.begin() + 1, format.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int digits = format.size() > 1 ? std::stoi(std::string(format.substr(1))) : 0;
        return PadNumber(counter, digits);
    }
    // Only zeros widen the number; "#" marks its place. For 7 and "v000b" there are three zeros,
    // the number is "007", and the text around the placeholders gives "v007b".
    int zeros = static_cast<int>(std::count(format.begin(), format.end(), '0'));
    std::string number = PadNumber(counter, std::max(zeros, 1));
    // Literal characters before the first placeholder and after the last stay where they are.
    auto first = format.find_first_of("0#");
    auto last = format.find_last_of("0#");
    // Without a placeholder the format is plain text and the counter does not appear in it.
    if (first == std::string_view::npos) return std::string(format);
    return std::string(format.substr(0, first)) + number + std::string(format.substr(last + 1));
}

struct Clock : CivilTime {
    int offsetMinutes = 0;
};

// Shifts the time before splitting it, so the day can change too: 23:30 UTC at +120 minutes is
// 01:30 on the next day. The offset is kept because the "z" formats print it.
Clock ToClock(UtcTime utc, std::chrono::minutes offset) {
    Clock clock;
    static_cast<CivilTime&>(clock) = ToCivil(utc + offset);
    clock.offsetMinutes = static_cast<int>(offset.count());
    return clock;
}

// Custom date formats in the invariant culture: y M d H h m s f t z, quoted literals and backslash escapes.
std::string FormatDate(const Clock& c, std::string_view format) {
    static const char* monthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* monthsLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        // The length of a run of equal letters selects the form, so "yyyy-MM-dd" is read as runs
        // of 4, 1, 2, 1 and 2.
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == ch) ++run;
        switch (ch) {
            case 'y':
                // One or two letters give the year within its century, more give the full year:
                // 2005 is "5" for "y", "05" for "yy" and "2005" for "yyyy".
                out += run <= 2 ? PadNumber(c.Year % 100, static_cast<int>(run))
                                : PadNumber(c.Year, static_cast<int>(run));
                break;
            case 'M':
                if (run <= 2)
                    out += PadNumber(c.Month, static_cast<int>(run));
                else
                    out += run == 3 ? monthsShort[c.Month - 1] : monthsLong[c.Month - 1];
                break;
            case 'd':
                out += PadNumber(c.Day, static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            case 'H':
                out += PadNumber(c.Hour, static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                out += PadNumber(c.Hour % 12 == 0 ? 12 : c.Hour % 12,
                                 static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            case 'm':
                out += PadNumber(c.Minute, static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            case 's':
                out += PadNumber(c.Second, static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            case 'f': {
                // Padding to seven digits first keeps the leading zeros, and the cut does not
                // round: 1239999 ticks under "fff" give "123".
                std::string digits = PadNumber(c.Ticks, 7);
                out += digits.substr(0, std::min<std::size_t>(run, 7));
                break;
            }
            case 't':
                out += run == 1 ? (c.Hour < 12 ? "A" : "P") : (c.Hour < 12 ? "AM" : "PM");
                break;
            case 'z': {
                int total = c.offsetMinutes;
                std::string sign = total < 0 ? "-" : "+";
                // The sign is taken off before dividing, so that the minutes don't come out
                // negative: -210 gives "-03:30" for "zzz".
                total = std::abs(total);
                if (run == 1)
                    out += sign + std::to_string(total / 60);
                else if (run == 2)
                    out += sign + PadNumber(total / 60, 2);
                else
                    out += sign + PadNumber(total / 60, 2) + ":" + PadNumber(total % 60, 2);
                break;
            }
            case '\'':
            case '"': {
                auto end = format.find(ch, i + 1);
                if (end == std::string_view::npos)
                    throw FormatException("Unclosed quoted text in the date format.");
                out += format.substr(i + 1, end - i - 1);
                // Moves past the closing quote and skips the run step at the bottom of the loop,
                // as the run counted only the opening quotes. An empty pair adds nothing.
                i = end + 1;
                continue;
            }
            case '\\':
                // The escaped character is copied even if it is a format letter. A backslash at
                // the very end adds nothing, and the step of two then ends the loop.
                if (i + 1 < format.size()) out += format[i + 1];
                i += 2;
                continue;
            default:
                out.append(run, ch);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace

// Works by code point and copies the original bytes of each allowed one, so multi-byte characters
// stay whole. The result may be empty, as for "...", and callers have to check for that.
std::string OutputPathResolver::SanitizeFileName(std::string_view fileName) {
    std::string out;
    out.reserve(fileName.size());
    std::size_t at = 0;
    while (at < fileName.size()) {
        std::size_t start = at;
        char32_t cp = NextCodePoint(fileName, at);
        if (IsForbidden(cp))
            out.push_back('_');
        else
            out.append(fileName.substr(start, at - start));
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out;
}

// For "/a/report.docx", extension ".pdf" and counter 7, "{NAME}_{COUNTER:000}.{EXT}" becomes
// "report_007.pdf".
std::string OutputPathResolver::ExpandTemplate(std::string_view naming, const fs::path& sourcePath,
                                               std::string_view targetExtension, int counter, UtcTime date,
                                               std::chrono::minutes offset) {
    if (IsBlank(naming)) throw ArgumentException("The naming template must not be blank.", "template");
    // Made absolute so that a bare file name still has a parent folder to offer for {PARENT}.
    fs::path source = fs::absolute(sourcePath);
    std::string name = source.stem().string();
    std::string parent = source.parent_path().filename().string();
    std::string extension(targetExtension);
    // Leading dots are dropped, so "pdf" and ".pdf" give the same result and the template supplies
    // its own dot. An extension of dots alone becomes empty.
    extension.erase(0, extension.find_first_not_of('.') == std::string::npos
                           ? extension.size()
                           : extension.find_first_not_of('.'));
    std::string out;
    for (std::size_t i = 0; i < naming.size(); ++i) {
        if (naming[i] != '{') {
            out.push_back(naming[i]);
            continue;
        }
        // The first "}" ends the token, even inside quoted text of a date format, so a format
        // can't contain one.
        auto close = naming.find('}', i + 1);
        if (close == std::string_view::npos)
            throw FormatException("Unclosed token in naming template at position " + std::to_string(i) + ".");
        std::string_view token = naming.substr(i + 1, close - i - 1);
        auto colon = token.find(':');
        std::string_view tokenName = token.substr(0, colon);
        std::optional<std::string_view> format;
        // Only the first colon separates, so "{DATE:HH:mm}" has the format "HH:mm"; its colon is
        // replaced later, giving a name such as "14_05". A format left empty after the colon is
        // kept as empty and does not select the default.
        if (colon != std::string_view::npos) format = token.substr(colon + 1);
        std::string upper = ToUpperAscii(tokenName);
        if (upper == "NAME")
            out += name;
        else if (upper == "EXT")
            out += extension;
        else if (upper == "PARENT")
            out += parent;
        else if (upper == "COUNTER")
            out += FormatCounter(counter, format.value_or("0"));
        else if (upper == "DATE")
            out += FormatDate(ToClock(date, offset), format.value_or("yyyy-MM-dd"));
        else
            throw FormatException("Unknown naming template token '{" + std::string(tokenName) + "}'.");
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    // Sanitizing comes last so that it also covers literal text and formatted dates. A slash in
    // the template becomes "_" and does not create a subfolder, and with an empty {EXT} the
    // leftover "report." is trimmed to "report".
    std::string result = SanitizeFileName(out);
    if (IsBlank(result) || result == "." || result == "..")
        throw FormatException("Naming template produced an empty file name.");
    return result;
}

fs::path OutputPathResolver::NextFreeName(const fs::path& path, const ExistsTest& exists) {
    // The conditional yields a temporary, which this const reference keeps alive until the
    // function returns.
    const ExistsTest& taken = exists ? exists : ExistsTest(DefaultExists);
    fs::path folder = path.parent_path();
    // Only the last extension is split off: "a.tar.gz" becomes "a.tar (1).gz". The given path
    // itself is not tested, as numbering starts at 1.
    std::string stem = path.stem().string();
    std::string extension = path.extension().string();
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!taken(candidate)) return candidate;
    }
    throw IOException("Could not find a free output file name.");
}

ResolvedOutput OutputPathResolver::Resolve(const fs::path& candidate, CollisionPolicy policy,
                                           const std::optional<fs::path>& sourcePath,
                                           const ExistsTest& exists) {
    fs::path full = PathGuard::FullPath(candidate);
    const ExistsTest& taken = exists ? exists : ExistsTest(DefaultExists);
    // Must come before the exists test: under Overwrite, the source would otherwise be treated as
    // an ordinary existing file and approved for replacement.
    if (sourcePath && PathGuard::IsSameFile(full, *sourcePath)) {
        switch (policy) {
            case CollisionPolicy::Skip:
                return {OutputResolution::Skip, full, false};
            case CollisionPolicy::Overwrite:
            case CollisionPolicy::Fail:
                throw IOException(
                    "The output path is the same as the source file. Overwriting source files is not "
                    "allowed.");
            default:
                // AutoRename keeps the source and writes beside it. The same exists test is passed
                // on, so a caller's own test also governs the numbered names.
                return {OutputResolution::Write, NextFreeName(full, taken), false};
        }
    }
    if (taken(full)) {
        switch (policy) {
            case CollisionPolicy::Skip:
                return {OutputResolution::Skip, full, false};
            case CollisionPolicy::Overwrite:
                // The only result that sets WillOverwrite; it tells the caller that something was
                // found at this path.
                return {OutputResolution::Write, full, true};
            case CollisionPolicy::Fail:
                throw IOException("The output file already exists: " + full.string());
            default:
                return {OutputResolution::Write, NextFreeName(full, taken), false};
        }
    }
    return {OutputResolution::Write, full, false};
}

}  // namespace vantle
