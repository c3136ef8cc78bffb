// The look of new text boxes: a font family, a colour, bold, italic and a size, each chosen in the text
// toolbar. One per reader window, never stored in settings, so every window starts with the defaults. Notes
// do not take it: their text is a comment, shown in the interface's own font.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantle::pdfengine {
class PdfMark;
}

namespace vantle::pdfvantle {

class TextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The text style belongs to its reader window.")
    Q_PROPERTY(int familyIndex READ FamilyIndex WRITE SetFamilyIndex NOTIFY familyIndexChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(bool bold READ Bold WRITE SetBold NOTIFY boldChanged)
    Q_PROPERTY(bool italic READ Italic WRITE SetItalic NOTIFY italicChanged)
    // A number, or undefined while the size box is empty.
    Q_PROPERTY(QVariant sizeValue READ SizeValueVariant WRITE SetSizeValueVariant NOTIFY sizeValueChanged)
    Q_PROPERTY(double size READ Size NOTIFY sizeChanged)
    Q_PROPERTY(QString familyName READ FamilyName NOTIFY familyNameChanged)
    Q_PROPERTY(QString fontFamily READ FontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(QColor brush READ Brush NOTIFY brushChanged)
    Q_PROPERTY(QList<QColor> swatches READ Swatches CONSTANT)
    // The installed face of each family, in the order of the families: each entry of the font list is shown
    // in its own face.
    Q_PROPERTY(QStringList fontFamilies READ FontFamilies CONSTANT)

public:
    // Black, dark grey, red, blue, green (RGB without alpha).
    static constexpr std::array<std::uint32_t, 5> Colors = {0x000000, 0x444444, 0xD32F2F, 0x1E5AA8, 0x2E7D32};
    // The font names written into marks; the worker maps each to its list of faces.
    static constexpr std::array<std::string_view, 4> Families = {"Sans", "Serif", "Mono", "Hand"};
    static constexpr double DefaultSize = 14;
    static constexpr double MinSize = 4;
    static constexpr double MaxSize = 200;

    explicit TextStyle(QObject* parent = nullptr) : QObject(parent) {}

    int FamilyIndex() const { return familyIndex_; }
    void SetFamilyIndex(int value);
    int ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int value);
    bool Bold() const { return bold_; }
    void SetBold(bool value);
    bool Italic() const { return italic_; }
    void SetItalic(bool value);
    const std::optional<double>& SizeValue() const { return sizeValue_; }
    void SetSizeValue(std::optional<double> value);
    QVariant SizeValueVariant() const { return sizeValue_ ? QVariant(*sizeValue_) : QVariant(); }
    // A value that is no number (undefined, null, an empty text) empties the size box.
    void SetSizeValueVariant(const QVariant& value);

    // The family at the index (clamped into the list).
    QString FamilyName() const;
    // The size box's value, or 14 while it is empty, within 4 … 200.
    double Size() const;
    // The colour at the index (clamped), 24-bit RGB.
    std::uint32_t Color() const;
    QColor Brush() const { return QColor::fromRgb(Color()); }
    static QList<QColor> Swatches();
    static QStringList FontFamilies();
    // The face the editor shows for the family, so that the typed text wraps as the page will show it.
    QString FontFamily() const { return InstalledFamily(FamilyName().toStdString()); }

    // Shows a text box's style: its family (Sans when not one of ours), size, colour when it is one of ours,
    // bold and italic.
    void LoadFrom(const pdfengine::PdfMark& mark);

    // The first face of the engine's list for the family ("Sans", "Serif", "Mono", "Hand"; another name
    // counts as "Sans") that the font database holds; a generic family name when none is installed. Looked up
    // once per family.
    static QString InstalledFamily(std::string_view family);

signals:
    void familyIndexChanged();
    void colorIndexChanged();
    void boldChanged();
    void italicChanged();
    void sizeValueChanged();
    void sizeChanged();
    void familyNameChanged();
    void fontFamilyChanged();
    void colorChanged();
    void brushChanged();

private:
    int familyIndex_ = 0;
    int colorIndex_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    std::optional<double> sizeValue_ = DefaultSize;
};

}  // namespace vantle::pdfvantle
