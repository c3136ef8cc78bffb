// The interface font stack per language, and the fonts it names being there.
#include "ui/themes/ui_fonts.h"

#include <gtest/gtest.h>

#include <variant>

#include "common/errors.h"
#include "support/run_tool.h"
#include "ui/support/qt_print.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

// Checks how a culture name selects the font stack, how that stack lands in the application's
// resources, and which fonts the machine provides. The stack tests compare whole strings, so the
// order of the families counts as much as their presence. Plain is the stack without script fonts,
// shared by the first two tests. The last test asks the system's own tools instead of the classes.
const QString Plain =
    QStringLiteral("fonts:Inter#Inter, Segoe UI Variable Text, Segoe UI, SF Pro Text, Ubuntu, sans-serif");

TEST(UiFontsTest, StackForChoosesTheScriptPrefixByTheFirstSubtag) {
    const QString japanese = QStringLiteral(
        "fonts:Inter#Inter, Yu Gothic UI, Meiryo UI, Hiragino Sans, Noto Sans CJK JP, Segoe UI Variable "
        "Text, "
        "Segoe UI, SF Pro Text, Ubuntu, sans-serif");
    const QString chinese = QStringLiteral(
        "fonts:Inter#Inter, Microsoft YaHei UI, Microsoft YaHei, PingFang SC, Noto Sans CJK SC, Segoe UI "
        "Variable "
        "Text, Segoe UI, SF Pro Text, Ubuntu, sans-serif");
    const QString korean = QStringLiteral(
        "fonts:Inter#Inter, Malgun Gothic, Apple SD Gothic Neo, Noto Sans CJK KR, Segoe UI Variable Text, "
        "Segoe "
        "UI, SF Pro Text, Ubuntu, sans-serif");
    // Segoe UI appears twice: the Arabic fonts go in after Inter, and the rest of Plain follows
    // without removing duplicates.
    const QString arabic = QStringLiteral(
        "fonts:Inter#Inter, Segoe UI, Geeza Pro, Noto Sans Arabic, Segoe UI Variable Text, Segoe UI, SF Pro "
        "Text, "
        "Ubuntu, sans-serif");
    struct Case {
        std::optional<QString> culture;
        QString expected;
    };
    // The part before the first hyphen must equal a known language, ignoring case. So "ZH-tw"
    // matches, while "jav", "-ja" (empty first part), "ja_JP" (no hyphen) and " ja" (not trimmed)
    // fall back to Plain.
    const Case cases[] = {
        {"ja-JP", japanese},  {"ja", japanese},   {"JA", japanese},      {"zh-Hans", chinese},
        {"zh-Hant", chinese}, {"ZH-tw", chinese}, {"ko-KR", korean},     {"ar-SA", arabic},
        {"en", Plain},        {"de", Plain},      {"fr", Plain},         {"es", Plain},
        {"qps-ploc", Plain},  {"", Plain},        {std::nullopt, Plain}, {"jav", Plain},
        {"-ja", Plain},       {"ja_JP", Plain},   {" ja", Plain},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiFonts::StackFor(c.culture), c.expected) << c.culture.value_or("(none)").toStdString();
    }
}

TEST(UiFontsTest, ApplyReplacesTheInterfaceFontOfTheApplication) {
    ThemeResources app;
    UiFonts::Apply(&app, QStringLiteral("ja-JP"));
    // The second call must overwrite the Japanese stack, not add to it.
    UiFonts::Apply(&app, QStringLiteral("de"));
    const std::optional<TokenValue> font = app.Resolve(QStringLiteral("Vantle.UiFont"));
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(std::get<FontFamily>(*font).Stack, Plain);
    // The first family comes without its "fonts:Inter#" prefix.
    EXPECT_EQ(std::get<FontFamily>(*font).Families().first(), "Inter");
    try {
        UiFonts::Apply(nullptr, QStringLiteral("de"));
        ADD_FAILURE() << "no failure without the application";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "app");
    }
}

TEST(UiFontsTest, InterComesFromDebiansPackage) {
    // fc-match names its nearest font even when Inter is absent, so the package owner is checked
    // too.
    const std::string file = vantle::testing::RunToolChecked({"fc-match", "-f", "%{file}", "Inter"});
    ASSERT_FALSE(file.empty());
    const std::string owner = vantle::testing::RunToolChecked({"dpkg", "-S", file});
    EXPECT_EQ(owner.rfind("fonts-inter:", 0), 0u) << owner;
    // The Japanese stack reaches an installed CJK face through fontconfig.
    const std::string cjk =
        vantle::testing::RunToolChecked({"fc-match", "-f", "%{family}", "Noto Sans CJK JP"});
    // A fallback face would carry another family name.
    EXPECT_NE(cjk.find("Noto Sans CJK JP"), std::string::npos) << cjk;
}

}  // namespace
}  // namespace vantle
