/*
 * Keeps the chosen text look and resolves a family name to a face the editor can show. Setters
 * store what they are given, even an index outside its list or a size out of range; the getters
 * FamilyName, Color and Size do the clamping. Each setter returns early on an equal value and
 * otherwise emits its own signal, plus those of the values derived from it. LoadFrom goes through
 * the same setters, so bound controls follow a loaded mark.
 */
#include "app/reader/text_style.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/creation/text_pdf_writer.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {

void TextStyle::SetFamilyIndex(int value) {
    if (familyIndex_ == value) return;
    familyIndex_ = value;
    emit familyIndexChanged();
    emit fontFamilyChanged();
    emit familyNameChanged();
}

void TextStyle::SetColorIndex(int value) {
    if (colorIndex_ == value) return;
    colorIndex_ = value;
    emit colorIndexChanged();
    emit colorChanged();
    emit brushChanged();
}

void TextStyle::SetBold(bool value) {
    if (bold_ == value) return;
    bold_ = value;
    emit boldChanged();
}

void TextStyle::SetItalic(bool value) {
    if (italic_ == value) return;
    italic_ = value;
    emit italicChanged();
}

void TextStyle::SetSizeValue(std::optional<double> value) {
    // NaN never equals itself, so a stored one would defeat the comparison below and emit on every
    // call; infinity is dropped too.
    if (value && !std::isfinite(*value)) value.reset();
    if (sizeValue_ == value) return;
    sizeValue_ = value;
    emit sizeValueChanged();
    emit sizeChanged();
}

void TextStyle::SetSizeValueVariant(const QVariant& value) {
    bool ok = false;
    // An invalid or null variant skips the conversion, which leaves ok false and so empties the
    // size.
    const double number = value.isValid() && !value.isNull() ? value.toDouble(&ok) : 0;
    SetSizeValue(ok ? std::optional<double>(number) : std::nullopt);
}

QString TextStyle::FamilyName() const {
    const auto index = static_cast<std::size_t>(std::clamp(familyIndex_, 0, static_cast<int>(Families.size()) - 1));
    return QString::fromUtf8(Families[index].data(), static_cast<qsizetype>(Families[index].size()));
}

double TextStyle::Size() const {
    // The box may still show 300 while this returns 200.
    return std::clamp(sizeValue_.value_or(DefaultSize), MinSize, MaxSize);
}

std::uint32_t TextStyle::Color() const {
    return Colors[static_cast<std::size_t>(std::clamp(colorIndex_, 0, static_cast<int>(Colors.size()) - 1))];
}

QList<QColor> TextStyle::Swatches() {
    QList<QColor> swatches;
    for (const std::uint32_t rgb : Colors) swatches.append(QColor::fromRgb(rgb));
    return swatches;
}

QStringList TextStyle::FontFamilies() {
    QStringList faces;
    for (const std::string_view family : Families) faces.append(InstalledFamily(family));
    return faces;
}

void TextStyle::LoadFrom(const pdfengine::PdfMark& mark) {
    const auto family = std::find(Families.begin(), Families.end(), mark.Font);
    SetFamilyIndex(family == Families.end() ? 0 : static_cast<int>(family - Families.begin()));
    SetSizeValue(std::clamp(mark.FontSize, MinSize, MaxSize));
    // Mark colours carry alpha and the list does not: 0xFFD32F2F is looked up as 0xD32F2F and
    // found at index 2. A colour outside the list leaves the current choice unchanged, whereas an
    // unknown family goes back to index 0.
    const auto color = std::find(Colors.begin(), Colors.end(), mark.Color & 0x00FFFFFFu);
    if (color != Colors.end()) SetColorIndex(static_cast<int>(color - Colors.begin()));
    SetBold(mark.Bold);
    SetItalic(mark.Italic);
}

QString TextStyle::InstalledFamily(std::string_view family) {
    static const std::map<std::string_view, QString> generic = {
        {"Sans", QStringLiteral("sans-serif")},
        {"Serif", QStringLiteral("serif")},
        {"Mono", QStringLiteral("monospace")},
        {"Hand", QStringLiteral("cursive")},
    };
    // Replaced before the cache is read, so all unknown names share the entry of Sans, and the
    // generic.at below cannot throw.
    if (!generic.contains(family)) family = "Sans";
    // The font database does not change while the program runs; asking it is slow, so once per family.
    static std::map<std::string, QString> found;
    if (const auto known = found.find(std::string(family)); known != found.end()) return known->second;
    QString face = generic.at(family);
    const QStringList installed = QFontDatabase::families();
    for (const auto& [name, list] : pdfengine::TextPdfWriter::Layout::Families()) {
        if (name != family) continue;
        // The order of the engine's list decides, not that of the font database: the first
        // candidate installed wins.
        const auto hit = std::find_if(list.begin(), list.end(), [&](const std::string& candidate) {
            return installed.contains(QString::fromStdString(candidate), Qt::CaseInsensitive);
        });
        if (hit == list.end()) break;
        // The database's own spelling of the name.
        const QString wanted = QString::fromStdString(*hit);
        for (const QString& entry : installed) {
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                face = entry;
                break;
            }
        }
        break;
    }
    // The generic fallback is cached as well, so a family without an installed face is not
    // searched for again.
    found.emplace(std::string(family), face);
    return face;
}

}  // namespace vantle::pdfvantle
