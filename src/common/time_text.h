// Stored times: UTC in the round-trip ISO 8601 form, 100-nanosecond precision.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace vantle {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using UtcTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;

UtcTime UtcNow();

// A time's calendar fields (proleptic Gregorian), as read on a clock that shows that time.
struct CivilTime {
    int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    std::int64_t Ticks = 0;  // 100 ns units within the second
};
CivilTime ToCivil(UtcTime time);

enum class UtcSuffix {
    Offset,  // "+00:00", the form of a time with an offset of zero
    Z,       // "Z"
};

// "yyyy-MM-ddTHH:mm:ss.fffffff" followed by the suffix, always seven fraction digits.
std::string FormatRoundTrip(UtcTime time, UtcSuffix suffix = UtcSuffix::Offset);

// Reads "yyyy-MM-ddTHH:mm:ss[.f{1,7}][Z|±hh:mm]" and converts it to UTC; a text without zone counts as UTC.
std::optional<UtcTime> TryParseRoundTrip(std::string_view text);
UtcTime ParseRoundTrip(std::string_view text);  // FormatException when TryParseRoundTrip fails

}  // namespace vantle
