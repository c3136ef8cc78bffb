/*
 * Builds the texts the compare page's lists show from a stored page difference, and prints a
 * marked rectangle's values. The row's texts are computed at each read, so a language switch needs
 * no more than the change signal from RaiseTexts.
 */
#include "app/compare/compare_page_item.h"

#include <QLocale>
#include <QStringList>
#include <utility>

#include "ui/shell/culture_format.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

ComparePageItem::ComparePageItem(pdfengine::PdfPageDiff diff, QObject* parent)
    : QObject(parent), diff_(std::move(diff)) {}

QString ComparePageItem::Title() const {
    // Page indexes count from 0 and a negative one means the page is absent on that side: PageA =
    // 2 with PageB = -1 gives page 3.
    return Format("pdf.compare.page", 1 + (diff_.PageB >= 0 ? diff_.PageB : diff_.PageA));
}

QString ComparePageItem::Detail() const {
    // The missing sides come first: the later texts describe a pair, which a one-sided page is
    // not.
    if (diff_.PageA < 0) return Text("pdf.compare.onlyChanged");
    if (diff_.PageB < 0) return Text("pdf.compare.onlyOriginal");
    if (diff_.SizeChanged) return Text("pdf.compare.sizeChanged");
    if (!diff_.HasChanges()) return Text("pdf.compare.same");
    QStringList parts;
    if (!diff_.Removed.empty())
        parts.append(Plural("pdf.compare.removed", static_cast<std::int64_t>(diff_.Removed.size())));
    if (!diff_.Added.empty())
        parts.append(Plural("pdf.compare.added", static_cast<std::int64_t>(diff_.Added.size())));
    if (!diff_.Visual.empty())
        parts.append(Plural("pdf.compare.areas", static_cast<std::int64_t>(diff_.Visual.size())));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString ComparePageItem::Words() const {
    QStringList words;
    const auto take = [&words](const std::vector<std::string>& texts, const QString& prefix) {
        // The template argument is spelled out because size() and MaxWords differ in type.
        const std::size_t count = std::min<std::size_t>(texts.size(), MaxWords);
        for (std::size_t i = 0; i < count; ++i) words.append(prefix + QString::fromStdString(texts[i]));
    };
    take(diff_.RemovedText, QStringLiteral("\u2212 "));
    take(diff_.AddedText, QStringLiteral("+ "));
    return words.join(QStringLiteral("   "));
}

CompareOverlay::CompareOverlay(double left, double top, double width, double height, QString kind,
                               QObject* parent)
    : QObject(parent), left_(left), top_(top), width_(width), height_(height), kind_(std::move(kind)) {}

QString CompareOverlay::ToString() const {
    const QLocale locale = FormatLocale();
    const auto number = [&locale](double value) {
        // The fewest digits that still read back as the same double.
        return locale.toString(value, 'g', QLocale::FloatingPointShortest);
    };
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    // One arg call fills all eight places at once, so a percent sign inside a value is not taken
    // for a place marker.
    return QStringLiteral(
               "CompareOverlay { Left = %1, Top = %2, Width = %3, Height = %4, Kind = %5, IsRemoved = %6, "
               "IsAdded = %7, IsVisual = %8 }")
        .arg(number(left_), number(top_), number(width_), number(height_), kind_, flag(IsRemoved()),
             flag(IsAdded()), flag(IsVisual()));
}

}  // namespace vantle::pdfvantle
