// The QML text lookup: qsTrId reads the localizer, Qt's own texts pass untouched, every engine follows a
// change of language.
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <memory>

#include "localization/localizer.h"
#include "ui/support/qml_test.h"

namespace vantle {
namespace {

// Builds a localizer with the same two keys in English and German, starting in English.
// "test.files" has a singular and a plural form, so a lookup with a count has to choose one and
// fill in {0}.
std::shared_ptr<Localizer> MakeLocalizer() {
    auto localizer = std::make_shared<Localizer>();
    const StringTable tables[] = {
        StringTable::Parse("en", R"({"test.greeting": "Good morning", "test.files": {"one": "{0} file",
                                    "other": "{0} files"}})"),
        StringTable::Parse("de", R"({"test.greeting": "Guten Morgen", "test.files": {"one": "{0} Datei",
                                    "other": "{0} Dateien"}})"),
    };
    localizer->AddTables(tables);
    localizer->SetCulture("en");
    return localizer;
}

// The current localizer is shared by the whole process, so the fixture puts its own in place and
// gives back the previous one afterwards.
class TextLookupTest : public testing::QmlTest {
protected:
    void SetUp() override {
        previous_ = Localizer::Current();
        localizer_ = MakeLocalizer();
        // This comes before the base SetUp, so whatever is created there already finds the test's
        // localizer.
        Localizer::SetCurrent(localizer_);
        QmlTest::SetUp();
        if (IsSkipped()) return;
    }
    void TearDown() override {
        // The order of SetUp is reversed: the base is taken down while the test's localizer is
        // still the current one.
        QmlTest::TearDown();
        Localizer::SetCurrent(previous_);
    }

    std::shared_ptr<Localizer> previous_;
    std::shared_ptr<Localizer> localizer_;
};

// The aliases expose the label texts as window properties, so a test can read them without
// searching for items. The third key is in neither table and shows what a missing text looks like.
constexpr char WindowWithTexts[] = R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 200; height: 100
    font: Theme.uiFont
    property alias greeting: greetingLabel.text
    property alias files: filesLabel.text
    property alias missing: missingLabel.text
    Column {
        Label { id: greetingLabel; text: qsTrId("test.greeting") }
        Label { id: filesLabel; text: qsTrId("test.files", 3) }
        Label { id: missingLabel; text: qsTrId("test.nowhere") }
    }
}
)";

TEST_F(TextLookupTest, TwoWindowsShowTextsByKeyAndFollowACultureSwitch) {
    QObject* first = LoadText(WindowWithTexts);
    // The second window gets an engine of its own, because QML translations are refreshed per
    // engine and one window could not show that both are reached.
    QObject* second = LoadTextIn(AddEngine(), WindowWithTexts);
    ASSERT_TRUE(first && second);
    for (QObject* window : {first, second}) {
        EXPECT_EQ(window->property("greeting").toString(), "Good morning");
        EXPECT_EQ(window->property("files").toString(), "3 files");
        EXPECT_EQ(window->property("missing").toString(), QString::fromUtf8("⟦test.nowhere⟧"));
    }

    // No events are processed before the texts are read again, so the bindings in both engines
    // must be re-evaluated within this call.
    localizer_->SetCulture("de");

    for (QObject* window : {first, second}) {
        EXPECT_EQ(window->property("greeting").toString(), "Guten Morgen");
        EXPECT_EQ(window->property("files").toString(), "3 Dateien");
        EXPECT_EQ(window->property("missing").toString(), QString::fromUtf8("⟦test.nowhere⟧"));
    }
}

TEST_F(TextLookupTest, QtsOwnTextsStayUntranslated) {
    QFile file(QStringLiteral("/nonexistent-folder/missing.txt"));
    // Opening a file in a folder that does not exist fails with a system error, whose text reaches
    // errorString by way of Qt's own translation.
    ASSERT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.errorString(), "No such file or directory");
    EXPECT_EQ(QCoreApplication::translate("QFile", "Destination file exists"), "Destination file exists");
    // A key the localizer holds, asked with a context, is not looked up either.
    EXPECT_EQ(QCoreApplication::translate("QObject", "test.greeting"), "test.greeting");
}

TEST_F(TextLookupTest, TheFixtureSeesQmlWarnings) {
    // The unknown name raises a ReferenceError in the binding. That is a warning and not a load
    // failure, so the root object still exists.
    QObject* root = LoadText("import QtQuick\nItem { width: undefinedName.width }");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(Warnings().isEmpty());
    // The warning was wanted, so it is removed before the fixture is taken down.
    ClearWarnings();
}

}  // namespace
}  // namespace vantle
