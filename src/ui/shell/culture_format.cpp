/*
 * Writes numbers, dates and times through a QLocale that FormatLocale builds anew on each call, so
 * a changed format culture shows in the next text. Invalid dates and times give an empty string.
 */
#include "ui/shell/culture_format.h"

#include <algorithm>

#include "localization/localizer.h"

namespace vantle {

QLocale FormatLocale() {
    return QLocale(QString::fromStdString(Localizer::Current()->FormatCulture()));
}

QString FormatCount(std::int64_t value) {
    return FormatLocale().toString(static_cast<qlonglong>(value));
}

QString FormatFixed(double value, int decimals) {
    QLocale locale = FormatLocale();
    // Changes only this local copy. With separators left on, 1234.5 would read "1.234,50" in
    // German.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', std::clamp(decimals, 0, 15));
}

QString FormatShortDate(const QDate& date) {
    return date.isValid() ? FormatLocale().toString(date, QLocale::ShortFormat) : QString();
}

QString FormatLongDate(const QDate& date) {
    return date.isValid() ? FormatLocale().toString(date, QLocale::LongFormat) : QString();
}

QString FormatShortTime(const QTime& time) {
    return time.isValid() ? FormatLocale().toString(time, QLocale::ShortFormat) : QString();
}

QString FormatLongTime(const QTime& time) {
    return time.isValid() ? FormatLocale().toString(time, QLocale::LongFormat) : QString();
}

QString FormatShortDateTime(const QDateTime& moment) {
    // The conversion can move the date too: 23:30 UTC on March 5 is 01:30 on March 6 at UTC+2.
    return moment.isValid() ? FormatLocale().toString(moment.toLocalTime(), QLocale::ShortFormat) : QString();
}

}  // namespace vantle
