/*
 * Converts 100-nanosecond UTC time points to fixed-width text and back. Formatting splits a time
 * into calendar fields with ToCivil and prints them. Parsing tests the characters position by
 * position, then the ranges, and only then builds the time. TryParseRoundTrip does all the reading
 * and answers nullopt for a bad text, which ParseRoundTrip turns into an exception.
 */
#include "common/time_text.h"

#include <cstdio>

#include "common/errors.h"

namespace vantle {

using namespace std::chrono;

UtcTime UtcNow() {
    return time_point_cast<Ticks>(system_clock::now());
}

CivilTime ToCivil(UtcTime time) {
    // floor rounds down where a plain cast would round towards zero, so the rest stays
    // non-negative before 1970 too: 1969-12-31T23:00 gives day -1 and 23 hours, not day 0 and -1
    // hours.
    auto day = floor<days>(time);
    year_month_day ymd{day};
    auto inDay = time - day;
    auto h = duration_cast<hours>(inDay);
    auto m = duration_cast<minutes>(inDay - h);
    auto s = duration_cast<seconds>(inDay - h - m);
    return CivilTime{static_cast<int>(ymd.year()),
                     static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())),
                     static_cast<int>(h.count()),
                     static_cast<int>(m.count()),
                     static_cast<int>(s.count()),
                     (inDay - h - m - s).count()};
}

std::string FormatRoundTrip(UtcTime time, UtcSuffix suffix) {
    CivilTime c = ToCivil(time);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", c.Year, c.Month, c.Day,
                  c.Hour, c.Minute, c.Second, static_cast<long long>(c.Ticks),
                  suffix == UtcSuffix::Z ? "Z" : "+00:00");
    return buffer;
}

namespace {

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // Checked before any character is read, so a caller may pass a position past the end. value is
    // meaningful only when the result is true.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<UtcTime> TryParseRoundTrip(std::string_view text) {
    int y, mo, d, h, mi, s;
    // The size test must come before text[4], because operator[] does no bounds check and the
    // chain stops at the first test that fails.
    if (!Digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't') ||
        !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' ||
        !Digits(text, 17, 2, s))
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (count == 7) return std::nullopt;
            fraction = fraction * 10 + (text[at] - '0');
            ++count;
            ++at;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction to ticks: ".25" reads as 25 with two digits, and five more
        // multiplications give 2500000, a quarter of a second.
        for (; count < 7; ++count) fraction *= 10;
    }
    int offsetMinutes = 0;
    if (at < text.size()) {
        if ((text[at] == 'Z' || text[at] == 'z') && at + 1 == text.size()) {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            int oh, om;
            // Sign and hh:mm must fill the rest of the text exactly, which also makes the read of
            // text[at + 3] valid.
            if (at + 6 != text.size() || !Digits(text, at + 1, 2, oh) || text[at + 3] != ':' ||
                !Digits(text, at + 4, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            offsetMinutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
            at += 6;
        } else {
            return std::nullopt;
        }
    }
    if (at != text.size()) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses dates that do not exist, such as 30 February.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    UtcTime result =
        time_point_cast<Ticks>(sys_days{ymd}) + hours{h} + minutes{mi} + seconds{s} + Ticks{fraction};
    // The fields are local to the offset, so it is subtracted: 12:00+02:00 becomes 10:00 UTC.
    return result - minutes{offsetMinutes};
}

UtcTime ParseRoundTrip(std::string_view text) {
    auto time = TryParseRoundTrip(text);
    if (!time) throw FormatException("The text '" + std::string(text) + "' is not a valid round-trip time.");
    return *time;
}

}  // namespace vantle
