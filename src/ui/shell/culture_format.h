// Numbers, dates and times written the way the interface's culture writes them, for the texts view models
// build in code (ui_text.h has the texts of string-table keys). The culture is the localizer's format
// culture: the chosen language, or en-US while the pseudo-locale is on.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

namespace vantle {

// The format culture as a QLocale.
QLocale FormatLocale();

// A whole number with the culture's group separators and no decimals: 1234 as "1,234" in English,
// "1.234" in German.
QString FormatCount(std::int64_t value);

// A number with exactly `decimals` digits after the culture's decimal separator (0 to 15) and no group
// separators: 1 as "1.0" with one decimal, 1234.5 as "1234,50" in German with two.
QString FormatFixed(double value, int decimals);

// Dates and times in the culture's own patterns: the short date ("3/5/24"), the long date ("Tuesday,
// March 5, 2024"), the short time ("2:05 PM") and the long time. Times are written as given, without a
// zone.
QString FormatShortDate(const QDate& date);
QString FormatLongDate(const QDate& date);
QString FormatShortTime(const QTime& time);
QString FormatLongTime(const QTime& time);
// The local date and time of the moment, in the culture's short pattern.
QString FormatShortDateTime(const QDateTime& moment);

}  // namespace vantle
