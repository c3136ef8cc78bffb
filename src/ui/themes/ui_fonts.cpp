/*
 * Builds the interface font list for a language and stores it as one resource entry. Apply takes
 * the list from StackFor, which puts script fonts between the fixed Latin head and tail.
 */
#include "ui/themes/ui_fonts.h"

#include "common/errors.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_resources.h"

namespace vantle {

namespace {
struct ScriptPrefix {
    const char* Subtag;
    const char* Prefix;
};

// Each prefix ends in a comma and a space because the tail is appended directly after it.
constexpr ScriptPrefix Prefixes[] = {
    {"ja", "Yu Gothic UI, Meiryo UI, Hiragino Sans, Noto Sans CJK JP, "},
    {"zh", "Microsoft YaHei UI, Microsoft YaHei, PingFang SC, Noto Sans CJK SC, "},
    {"ko", "Malgun Gothic, Apple SD Gothic Neo, Noto Sans CJK KR, "},
    {"ar", "Segoe UI, Geeza Pro, Noto Sans Arabic, "},
};
}  // namespace

QString UiFonts::StackFor(const std::optional<QString>& cultureName) {
    const QString name = cultureName.value_or(QString());
    // Only the part before the first dash counts: "zh-Hant-TW" gives "zh" and "JA" gives "ja",
    // while "zh_CN" has no dash and matches nothing.
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    // QString::toLower follows Unicode case mapping, whatever the locale.
    const QString subtag = (dash < 0 ? name : name.left(dash)).toLower();
    QString prefix;
    for (const ScriptPrefix& entry : Prefixes) {
        if (subtag == QLatin1String(entry.Subtag)) {
            prefix = QString::fromLatin1(entry.Prefix);
            break;
        }
    }
    // An absent name or an unlisted language leaves the prefix empty, which still yields a
    // well-formed list.
    return QString::fromLatin1(Latin) + QStringLiteral(", ") + prefix + QString::fromLatin1(Tail);
}

void UiFonts::Apply(ThemeResources* app, const std::optional<QString>& cultureName) {
    if (app == nullptr) throw ArgumentNullException("app");
    app->SetEntry(QStringLiteral("Vantle.UiFont"), FontFamily{StackFor(cultureName)});
}

}  // namespace vantle
