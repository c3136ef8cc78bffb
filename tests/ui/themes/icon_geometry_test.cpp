// The icon set: every key parses from the generated path data, stays in its design box, draws as librsvg
// draws the same path data, and none of the package's glyph data is kept in the repository.
#include "ui/themes/icon_geometry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "support/run_tool.h"
#include "ui/themes/path_data.h"
#include "ui/themes/v_icon.h"

namespace vantle {
namespace {

using vantle::testing::RunTool;

// Tests the icon geometry through the text and bounds of each key's path data, hit tests on two
// icons, failed lookups and parses, pixels compared with rsvg-convert, and a search of tracked
// files for glyph text. Most tests take their text from IconGeometry::PathDataOf, so parser,
// painter and search work on the same strings. Some start rsvg-convert, git or bash through
// RunTool and need those programs on the machine. Paths into the source tree are joined onto
// FOLVARY_SOURCE_DIR, which has to be a string literal.
QString SourcePath(const QString& relative) {
    return QStringLiteral(FOLVARY_SOURCE_DIR "/") + relative;
}

// Keys whose path data the table gives itself, in double quotes, rather than naming a glyph of the package.
std::set<QString> KeysWithOwnData() {
    QFile table(SourcePath("src/ui/themes/icon_glyphs.txt"));
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function with a result. If
    // the table does not open, the set is empty and the caller's comparison fails as well.
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    std::set<QString> keys;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // The key is the text before the first space: a line Icon.X "M1,1" gives Icon.X, while a
        // line without a double quote is passed over.
        if (line.startsWith("Icon.") && line.contains('"'))
            keys.insert(QString::fromLatin1(line.split(' ').at(0)));
    }
    return keys;
}

TEST(IconGeometryTest, AllKeysParseWithTheSetsCommandsInsideTheDesignBox) {
    const QStringList keys = IconGeometry::Keys();
    // Stopping here on a wrong count also keeps front() and back() off an empty list.
    ASSERT_EQ(keys.size(), 115);
    EXPECT_EQ(keys.front(), "Icon.Menu");
    EXPECT_EQ(keys.back(), "Icon.Image");
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()).size(), 115u);
    // Anchored at both ends, so one lower-case (relative) command, a Q or T curve, or an empty
    // text makes the match fail.
    static const QRegularExpression onlyCommands(QStringLiteral("^[MLHVCSAZ0-9., \\-]+$"));
    std::set<QString> texts;
    for (const QString& key : keys) {
        const QString data = IconGeometry::PathDataOf(key);
        EXPECT_TRUE(onlyCommands.match(data).hasMatch()) << key.toStdString() << ": " << data.toStdString();
        EXPECT_TRUE(texts.insert(data).second) << key.toStdString() << " shares its path data";
        IconGeometry* geometry = IconGeometry::Lookup(key);
        ASSERT_NE(geometry, nullptr) << key.toStdString();
        ASSERT_TRUE(geometry->IsValid());
        const QRectF bounds = geometry->Path().boundingRect();
        // The design box is 24 by 24; the slack of 0.01 absorbs rounding in curve and arc bounds.
        EXPECT_GE(bounds.left(), -0.01) << key.toStdString();
        EXPECT_GE(bounds.top(), -0.01) << key.toStdString();
        EXPECT_LE(bounds.right(), 24.01) << key.toStdString();
        EXPECT_LE(bounds.bottom(), 24.01) << key.toStdString();
        // Catches data that parses but collapses to a line or a speck. Icon.Stop, for comparison,
        // covers 12 * 12 = 144.
        EXPECT_GT(bounds.width() * bounds.height(), 4) << key.toStdString();
    }
    // The three texts the set gives in full are used as they stand.
    EXPECT_EQ(IconGeometry::PathDataOf("Icon.Menu"), "M3,6H21V8H3V6M3,11H21V13H3V11M3,16H21V18H3V16Z");
    EXPECT_EQ(IconGeometry::PathDataOf("Icon.Plus"), "M19,13H13V19H11V13H5V11H11V5H13V11H19V13Z");
    EXPECT_TRUE(
        IconGeometry::PathDataOf("Icon.Image").startsWith("M21,19V5C21,3.89 20.1,3 19,3H5A2,2 0 0,0 3,5"));
}

TEST(IconGeometryTest, StopAndMenuShapes) {
    IconGeometry* stop = IconGeometry::Lookup("Icon.Stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->Path().boundingRect(), QRectF(6, 6, 12, 12));
    for (QPointF inside : {QPointF(6.2, 6.2), QPointF(12, 12), QPointF(17.8, 17.8)}) {
        EXPECT_TRUE(stop->Path().contains(inside));
    }
    for (QPointF outside : {QPointF(5.8, 12), QPointF(12, 18.2)})
        EXPECT_FALSE(stop->Path().contains(outside));

    // Three bars, the first two left open and filled as closed shapes.
    IconGeometry* menu = IconGeometry::Lookup("Icon.Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Path().toSubpathPolygons().size(), 3);
    // The bars span y 6 to 8, 11 to 13 and 16 to 18, so 7, 12 and 17 fall inside them, while 9.5
    // and 14.5 fall in the gaps.
    for (double y : {7.0, 12.0, 17.0}) EXPECT_TRUE(menu->Path().contains(QPointF(12, y))) << y;
    for (double y : {5.0, 9.5, 14.5, 19.0}) EXPECT_FALSE(menu->Path().contains(QPointF(12, y))) << y;
}

// At namespace scope because a Qt message handler is a plain function pointer and cannot capture a
// local counter.
int unknownKeyReports = 0;

void CountReports(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("Icon.NoSuchIcon"))) ++unknownKeyReports;
}

TEST(IconGeometryTest, OneSharedGeometryPerKeyAndNothingForBadInput) {
    EXPECT_EQ(IconGeometry::Lookup("Icon.Save"), IconGeometry::Lookup("Icon.Save"));
    // The handler applies to the whole process. Only EXPECT checks stand between here and the
    // restore, so a failure cannot return early and leave it installed.
    QtMessageHandler previous = qInstallMessageHandler(CountReports);
    EXPECT_EQ(IconGeometry::Lookup("Icon.NoSuchIcon"), nullptr);
    EXPECT_EQ(IconGeometry::Lookup("Icon.NoSuchIcon"), nullptr);
    qInstallMessageHandler(previous);
    // Two failed lookups, one message: the report is made once per unknown key, not once per call.
    EXPECT_EQ(unknownKeyReports, 1);
    IconGeometry again(IconGeometry::PathDataOf("Icon.File"));
    EXPECT_TRUE(again.IsValid());
    EXPECT_NE(&again, IconGeometry::Lookup("Icon.File"));

    // In order: empty text, a command without numbers, relative commands, an unsupported command,
    // numbers before a command, an arc flag of 2, a letter for a number, and a number too large
    // for a double.
    for (const char* bad : {"", "M1,1 L", "m1,1 l2,2", "M1,1 Q2,2 3,3", "1,1 L2,2", "M1,1 A1,1 0 2,0 3,3",
                            "M1,1 Lx,2", "M1e999,1 L2,2"}) {
        std::string error;
        EXPECT_FALSE(ParsePathData(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Separators may be commas or spaces, arcs flags may run into the next number.
    EXPECT_TRUE(ParsePathData("M 1 1 L 2,2 H5 V 7 C1 1 2 2 3 3 S 4 4 5 5 A 2 2 0 01 9 9 Z"));
}

// librsvg renders the same path data as a reference; the icon's own painting must agree within antialiasing.
TEST(IconGeometryTest, DrawsEveryGlyphAsLibrsvgDoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kSize = 96;
    int worst = 0;
    QString worstKey;
    for (const QString& key : IconGeometry::Keys()) {
        const QString svgPath = dir.filePath("icon.svg"), pngPath = dir.filePath("icon.png");
        QFile svg(svgPath);
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first arg() fills both places of %1, the second puts the path data in %2.
        svg.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                 "viewBox=\"0 0 24 24\"><path fill=\"#000000\" d=\"%2\"/></svg>")
                      .arg(kSize)
                      .arg(IconGeometry::PathDataOf(key))
                      .toUtf8());
        // Closing flushes the text to disk before the other process reads it.
        svg.close();
        auto result = RunTool({"rsvg-convert", "-o", pngPath.toStdString(), svgPath.toStdString()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        QImage reference(pngPath);
        ASSERT_EQ(reference.size(), QSize(kSize, kSize));
        reference = reference.convertToFormat(QImage::Format_ARGB32);

        VIcon icon;
        icon.setSize(QSizeF(kSize, kSize));
        icon.SetIcon(key);
        icon.SetColor(Qt::black);
        QImage drawn(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so without the fill stray alpha would count as
        // a difference.
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image it paints on is converted.
            QPainter painter(&drawn);
            icon.paint(&painter);
        }
        drawn = drawn.convertToFormat(QImage::Format_ARGB32);

        long total = 0;
        int far = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Both drawings are black, so alpha alone carries the shape.
                const int d = std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(reference.pixel(x, y)));
                total += d;
                if (d > 96) ++far;
            }
        }
        // Edges may differ by antialiasing; no area may.
        EXPECT_LT(total / double(kSize * kSize), 4.0) << key.toStdString();
        // At most 23 of the 9216 pixels may differ by more than 96 alpha steps; a missing part of
        // a glyph would exceed that at 4 pixels per design unit.
        EXPECT_LT(far, 24) << key.toStdString();
        if (far > worst) {
            worst = far;
            worstKey = key;
        }
    }
    RecordProperty("worst", (worstKey + QStringLiteral(": ") + QString::number(worst)).toStdString());
}

TEST(IconGeometryTest, TheRepositoryHoldsNoGlyphData) {
    // With -z git ends names with NUL and leaves them unquoted, so spaces and non-ASCII letters
    // survive the split below.
    auto listing = RunTool({"git", "-C", FOLVARY_SOURCE_DIR, "ls-files", "-z"});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const std::set<QString> own = KeysWithOwnData();
    EXPECT_EQ(own, (std::set<QString>{"Icon.Menu", "Icon.Plus", "Icon.Image"}));
    std::vector<QByteArray> glyphs;
    for (const QString& key : IconGeometry::Keys()) {
        if (!own.contains(key)) glyphs.push_back(IconGeometry::PathDataOf(key).toLatin1());
    }
    ASSERT_EQ(glyphs.size(), 112u);
    int files = 0;
    for (const QByteArray& name : QByteArray::fromStdString(listing.output).split('\0')) {
        // The NUL after the last name leaves an empty piece at the end.
        if (name.isEmpty()) continue;
        EXPECT_FALSE(name.endsWith("mdi.js")) << name.toStdString();
        QFile file(SourcePath(QString::fromUtf8(name)));
        if (!file.open(QIODevice::ReadOnly)) continue;  // a file deleted in the work tree
        const QByteArray content = file.readAll();
        ++files;
        for (const QByteArray& glyph : glyphs) {
            ASSERT_FALSE(content.contains(glyph)) << name.toStdString() << " holds glyph data";
        }
    }
    // Guards against passing merely because hardly any file could be read.
    EXPECT_GT(files, 50);
}

TEST(IconGeometryTest, SetUpRefusesAPackageWithAnotherChecksum) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bogus = dir.filePath("bogus.tgz");
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not the icon package");
    file.close();
    const QString target = dir.filePath("mdi");
    auto result = RunTool({"bash", FOLVARY_SOURCE_DIR "/tools/fetch-icons.sh"},
                          {{"MDI_PACKAGE_FILE", bogus.toStdString()}, {"MDI_DIR", target.toStdString()}});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("refusing the icon package @mdi/js@7.4.47"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("expected 83c7da0af018050b208e61629bbfb549bfad2eed57482e0923eff2eeaeb12d93"),
              std::string::npos)
        << result.output;
    // A refused package must leave no mdi.js behind in the target folder.
    EXPECT_FALSE(QFile::exists(target + "/mdi.js"));
}

}  // namespace
}  // namespace vantle
