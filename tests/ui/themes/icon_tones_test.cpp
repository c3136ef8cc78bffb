// Icon tones: the tone class follows an icon's geometry once installed, by the geometry's identity.
#include "ui/themes/icon_tones.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ui/themes/icon_geometry.h"
#include "ui/themes/v_icon.h"
#include "ui/themes/v_style.h"

namespace vantle {
namespace {

QStringList ClassesOf(VIcon& icon) {
    return VStyle::Of(&icon)->Classes();
}

TEST(IconTonesTest, MapAndClasses) {
    const auto& map = IconTones::Map();
    ASSERT_EQ(map.size(), 101u);
    std::set<QString> names;
    std::map<QString, int> perTone;
    for (const auto& [name, tone] : map) {
        EXPECT_TRUE(names.insert(name).second) << name.toStdString();
        EXPECT_NE(IconGeometry::PathDataOf(QStringLiteral("Icon.") + name), QString()) << name.toStdString();
        ++perTone[tone];
    }
    EXPECT_EQ(perTone, (std::map<QString, int>{{"blue", 26},
                                               {"purple", 21},
                                               {"red", 5},
                                               {"amber", 13},
                                               {"green", 9},
                                               {"teal", 16},
                                               {"orange", 10},
                                               {"pink", 1}}));
    EXPECT_EQ(map.front(), std::make_pair(QString("File"), QString("blue")));
    EXPECT_EQ(IconTones::Classes(), (QStringList{"tone-blue", "tone-purple", "tone-red", "tone-amber",
                                                 "tone-green", "tone-teal", "tone-orange", "tone-pink"}));
    EXPECT_EQ(IconTones::ToneOf(nullptr), std::nullopt);
    EXPECT_EQ(IconTones::ToneOf(IconGeometry::Lookup("Icon.Menu")),
              std::nullopt);  // in the set, not in the map
    EXPECT_EQ(IconTones::ToneOf(IconGeometry::Lookup("Icon.Fingerprint")), QString("purple"));
}

// One test, because installing cannot be undone within a process: first nothing, then the hook.
TEST(IconTonesTest, ClassesFollowTheGeometryOnceInstalled) {
    VIcon early;
    early.SetIcon(QStringLiteral("Icon.Palette"));
    EXPECT_TRUE(ClassesOf(early).isEmpty());
    EXPECT_FALSE(IconTones::IsInstalled());

    const size_t hooksBefore = VIcon::GeometryHookCount();
    IconTones::Install();
    IconTones::Install();
    EXPECT_EQ(VIcon::GeometryHookCount(), hooksBefore + 1);

    VIcon icon;
    icon.SetIcon(QStringLiteral("Icon.Palette"));
    EXPECT_EQ(ClassesOf(icon), QStringList{"tone-pink"});

    VStyle::Of(&icon)->addClass("tone-custom");
    VStyle::Of(&icon)->addClass("card");
    icon.SetIcon(QStringLiteral("Icon.Delete"));
    EXPECT_EQ(ClassesOf(icon), (QStringList{"tone-custom", "card", "tone-red"}));
    icon.SetIcon(QStringLiteral("Icon.Save"));
    EXPECT_EQ(ClassesOf(icon), (QStringList{"tone-custom", "card", "tone-blue"}));
    icon.SetIcon(QVariant());
    EXPECT_EQ(ClassesOf(icon), (QStringList{"tone-custom", "card"}));

    // Path data parsed anew is another object: no tone, even with the very text of "Icon.File".
    IconGeometry copy(IconGeometry::PathDataOf("Icon.File"));
    icon.SetGeometry(&copy);
    EXPECT_EQ(ClassesOf(icon), (QStringList{"tone-custom", "card"}));
    icon.SetIcon(QStringLiteral("Icon.File"));
    EXPECT_EQ(ClassesOf(icon), (QStringList{"tone-custom", "card", "tone-blue"}));

    // Showing the same icon again keeps a single class; a hand-set tone class is cleared like any other.
    VIcon undo;
    VStyle::Of(&undo)->addClass("tone-teal");
    VStyle::Of(&undo)->addClass("tone-red");
    undo.SetIcon(QStringLiteral("Icon.Undo"));
    EXPECT_EQ(ClassesOf(undo), QStringList{"tone-teal"});
    undo.SetIcon(QStringLiteral("Icon.Unknown"));
    EXPECT_TRUE(ClassesOf(undo).isEmpty());
}

}  // namespace
}  // namespace vantle
