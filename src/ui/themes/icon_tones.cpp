/*
 * Assigns colour tones to icon names and keeps the tone class of each icon in step with its
 * geometry. The groups in BuildMap are the single source: the lookup hash and the class list are
 * derived from them on first use and then kept. Install hooks Apply into the geometry changes of
 * VIcon; Apply asks ToneOf for the tone and adjusts the style classes.
 */
#include "ui/themes/icon_tones.h"

#include <QCoreApplication>
#include <QHash>

#include "ui/themes/icon_geometry.h"
#include "ui/themes/v_icon.h"
#include "ui/themes/v_style.h"

namespace vantle {

namespace {

// Set by the first Install and never cleared, so that the hook is added just once.
bool s_installed = false;

std::vector<std::pair<QString, QString>> BuildMap() {
    // A name belongs in one group only: ToneByName inserts the pairs in this order, and a later
    // duplicate would replace the earlier tone. The group order also fixes the order of Classes,
    // from "tone-blue" to "tone-pink".
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {IconTones::Blue,
         {"File",   "FileDocument", "FileLarge", "Save",   "Download",     "Import",   "Copy",
          "Paste",  "Cut",          "Tree",      "Braces", "Code",         "Api",      "Globe",
          "Info",   "Monitor",      "Home",      "Apps",   "Send",         "External", "Swap",
          "Minify", "Square",       "Circle",    "Line",   "ArrowDiagonal"}},
        {IconTones::Purple,
         {"Batch",     "TextRecognition", "Format",    "Edit",  "Rename", "TextBox", "Alphabet",
          "Translate", "Signature",       "Header",    "Stamp", "Sort",   "Filter",  "Replace",
          "Compare",   "Fingerprint",     "Incognito", "Eye",   "EyeOff", "Draw",    "Underline"}},
        {IconTones::Red, {"Redact", "Delete", "AlertCircle", "Stop", "Strikethrough"}},
        {IconTones::Amber,
         {"FolderOpen", "Folder", "Star", "StarOutline", "Bell", "Pin", "PinOff", "Key", "KeyChain",
          "Highlight", "Sparkle", "Quote", "Note"}},
        {IconTones::Green,
         {"FilePlus", "Plus", "CheckCircle", "FileCheck", "ShieldCheck", "Restore", "Table", "Chart",
          "Image"}},
        {IconTones::Teal,
         {"RotateRight", "RotateLeft", "Refresh", "Undo", "Redo", "History", "Clock", "CalendarClock", "Crop",
          "Resize", "FitWidth", "FitPage", "ZoomIn", "ZoomOut", "Search", "Speed"}},
        {IconTones::Orange,
         {"Printer", "Present", "Hash", "Dice", "Certificate", "CardAccount", "LockReset", "ShieldLock",
          "Lock", "FileLock"}},
        {IconTones::Pink, {"Palette"}},
    };
    std::vector<std::pair<QString, QString>> map;
    for (const auto& [tone, names] : groups) {
        for (const char* name : names) map.emplace_back(QString::fromLatin1(name), QString::fromLatin1(tone));
    }
    return map;
}

// Returns a reference so that the two iterators ToneOf compares come from the same hash.
const QHash<QString, QString>& ToneByName() {
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> byName;
        for (const auto& [name, tone] : IconTones::Map()) byName.insert(name, tone);
        return byName;
    }();
    return index;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& IconTones::Map() {
    static const std::vector<std::pair<QString, QString>> map = BuildMap();
    return map;
}

const QStringList& IconTones::Classes() {
    static const QStringList classes = [] {
        QStringList list;
        for (const auto& [name, tone] : Map()) {
            QString cls = QStringLiteral("tone-") + tone;
            // Drops repeats: the 26 blue names yield a single class.
            if (!list.contains(cls)) list.append(cls);
        }
        return list;
    }();
    return classes;
}

std::optional<QString> IconTones::ToneOf(const IconGeometry* geometry) {
    if (!geometry || !QCoreApplication::instance()) return std::nullopt;
    const QString& key = geometry->Key();
    if (!key.startsWith(QLatin1String("Icon."))) return std::nullopt;
    // Cuts off the five characters of "Icon.", so "Icon.Save" is sought as "Save" and found to be
    // blue.
    auto it = ToneByName().constFind(key.mid(5));
    if (it == ToneByName().constEnd()) return std::nullopt;
    // Identity: the tone belongs to the key's shared geometry (already built, since this one has the key).
    if (IconGeometry::Lookup(key) != geometry) return std::nullopt;
    return it.value();
}

void IconTones::Apply(VIcon* icon) {
    if (!icon) return;
    const std::optional<QString> tone = ToneOf(icon->Geometry());
    // Stays empty for an icon without a tone. It then equals no class, and the loop removes every
    // tone class.
    const QString keep = tone ? QStringLiteral("tone-") + *tone : QString();
    VStyle* style = VStyle::Of(icon);
    // The class to keep is passed over, so an unchanged tone is not taken away and given back.
    for (const QString& cls : Classes()) {
        if (cls != keep) style->removeClass(cls);
    }
    if (tone) style->addClass(keep);
}

void IconTones::Install() {
    if (s_installed) return;
    s_installed = true;
    VIcon::AddGeometryHook([](VIcon* icon) { Apply(icon); });
}

bool IconTones::IsInstalled() {
    return s_installed;
}

}  // namespace vantle
