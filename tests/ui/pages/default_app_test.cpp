// The default-application prompt: inert on Linux (nothing available, nothing offered, nothing written), and its
// offer logic over a file-association back end that reports support: one notice per run, a refusal kept in the
// state row "state.state.defaultApp" (checked with sqlite3), rows that cannot be read counting as no refusal.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/sqlite_cli.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/shell_model_support.h"

namespace vantle::testing {
namespace {

// A back end that supports default applications and answers as the test says.
class FakeAssociations final : public IFileAssociations {
public:
    // Tests change these fields while a model is using the back end: isDefault and opens set the
    // answers, and opened counts the requests.
    bool isDefault = false;
    bool opens = true;
    int opened = 0;
    bool IsSupported() const override { return true; }
    bool IsDefault(std::string_view extension) const override { return extension == ".pdf" && isDefault; }
    bool OpenDefaultAppSettings() override {
        // The request is counted before the answer is given, so a failed opening counts as well.
        ++opened;
        return opens;
    }
};

class DefaultAppTest : public ShellFixture {
protected:
    void SetUp() override {
        // The file type is set before the base set-up, so the context is never used without it
        // except where a test clears it.
        module_->defaultFileType = ".pdf";
        ShellFixture::SetUp();
    }
    std::filesystem::path Database() const { return dir_ / "folvary-test" / "data" / "vantle.db"; }
    std::string Row() const {
        return Sqlite3(Database(), "select json from settings where section = 'state.state.defaultApp';");
    }
    void StoreRow(const std::string& json) {
        std::string quoted;
        // Inside an SQL string literal a single quote is written twice, so it's becomes it''s;
        // other characters pass through unchanged.
        for (char c : json) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        // Replacing lets a test store one row after another under the same section name.
        Sqlite3(Database(), "insert or replace into settings(section, json, updated_utc) values "
                            "('state.state.defaultApp', '" + quoted + "', '2024-01-01T00:00:00.0000000Z');");
    }
    int Notices() { return Shell().Notifications()->Count(); }
    // Index 0 is the newest notice, since notices are added on top.
    NotificationItem* LastNotice() { return Shell().Notifications()->At<NotificationItem>(0); }

    FakeAssociations associations_;
};

TEST_F(DefaultAppTest, OnLinuxNothingIsAvailableOfferedOrWritten) {
    DefaultAppViewModel& model = context_->DefaultApp();
    EXPECT_FALSE(context_->FileAssociations().IsSupported());
    EXPECT_FALSE(model.IsAvailable());
    EXPECT_FALSE(model.IsDefault());
    EXPECT_FALSE(model.IsNotDefault());
    EXPECT_FALSE(model.ShowPrompt());
    EXPECT_FALSE(model.PromptDismissed());
    EXPECT_EQ(model.FileType(), ".pdf");
    // Called only to make the shell. Without one no notice can be shown, and the unchanged count
    // below would prove nothing.
    Shell();
    const int before = Notices();
    model.SuggestAfterOpening();
    model.SuggestAfterOpening();
    model.Refresh();
    EXPECT_EQ(Notices(), before);
    EXPECT_EQ(Row(), "") << "no row is ever written";
    EXPECT_EQ(&context_->DefaultApp(), &model) << "one model for the life of the context";
}

TEST_F(DefaultAppTest, TheOfferIsMadeOncePerRunAndNotNowIsKept) {
    // The back end is put in place before the model is first asked for. The test goes on changing
    // associations_ and the model sees it, so both work on the same object.
    context_->SetFileAssociations(associations_);
    DefaultAppViewModel& model = context_->DefaultApp();
    EXPECT_TRUE(model.IsAvailable());
    EXPECT_TRUE(model.ShowPrompt());
    EXPECT_TRUE(model.IsNotDefault());
    EXPECT_EQ(model.Title(), "Default app for .pdf files");
    EXPECT_EQ(model.StatusText(), "Another app opens .pdf files now.");

    // Before the shell exists no notice can be shown, and the offer stays due.
    model.SuggestAfterOpening();
    // Notices() goes through Shell(), so this check also brings the shell into being. The
    // suggestion above ran without one, and the two below run with it: the first makes the offer
    // and the second must stay silent.
    ASSERT_EQ(Notices(), 0);
    model.SuggestAfterOpening();
    model.SuggestAfterOpening();
    ASSERT_EQ(Notices(), 1) << "one notice per run";
    // The pointer is kept because the offer's second action is run later, when a newer notice has
    // taken index 0.
    NotificationItem* offer = LastNotice();
    EXPECT_TRUE(offer->IsInfo());
    EXPECT_EQ(offer->Title(), "Open .pdf files with Folvary Test?");
    EXPECT_EQ(offer->Message(),
              "Double-click any .pdf file to open it in Folvary Test. Windows shows its Default apps page, where you "
              "confirm.");
    ASSERT_EQ(offer->Actions().size(), 2);
    EXPECT_EQ(offer->Actions()[0].Text(), "Set as default");
    EXPECT_TRUE(offer->Actions()[0].IsPrimary());
    EXPECT_EQ(offer->Actions()[1].Text(), "Not now");

    offer->Actions()[0].CommandObject()->Execute();
    EXPECT_EQ(associations_.opened, 1);
    EXPECT_EQ(Notices(), 1) << "the settings opened: nothing to say";
    // From here the back end reports that the settings did not open, which the command must turn
    // into an error notice.
    associations_.opens = false;
    model.MakeDefaultCommand()->Execute();
    ASSERT_EQ(Notices(), 2);
    EXPECT_TRUE(LastNotice()->IsError());
    EXPECT_EQ(LastNotice()->Title(), "Windows Settings could not be opened");

    // Attached just before the refusal, so the single signal counted belongs to "Not now" and not
    // to the earlier steps.
    QSignalSpy prompt(&model, &DefaultAppViewModel::showPromptChanged);
    offer->Actions()[1].CommandObject()->Execute();
    EXPECT_TRUE(model.PromptDismissed());
    EXPECT_FALSE(model.ShowPrompt());
    EXPECT_EQ(prompt.count(), 1);
    // Reads the row from outside the program. SQLite's json_extract returns a JSON true as 1.
    EXPECT_EQ(Sqlite3(Database(), "select json_extract(json, '$.promptDismissed') from settings "
                                  "where section = 'state.state.defaultApp';"),
              "1");
    EXPECT_TRUE(model.IsAvailable()) << "the settings card stays";

    // A later run reads the refusal.
    DefaultAppViewModel next(*context_);
    // This model was built directly, because DefaultApp() hands back the one that already knows of
    // the refusal. A new object can learn of it only from the stored row.
    EXPECT_TRUE(next.PromptDismissed());
    EXPECT_FALSE(next.ShowPrompt());
    next.SuggestAfterOpening();
    EXPECT_EQ(Notices(), 2);
}

TEST_F(DefaultAppTest, NoOfferWhileTheProgramIsTheDefaultAndOneOnceItNoLongerIs) {
    context_->SetFileAssociations(associations_);
    associations_.isDefault = true;
    DefaultAppViewModel& model = context_->DefaultApp();
    // The shell exists before the suggestion, so a count of 0 is due to the program being the
    // default and not to a missing shell.
    Shell();
    EXPECT_TRUE(model.IsDefault());
    EXPECT_EQ(model.StatusText(), "Folvary Test opens .pdf files.");
    model.SuggestAfterOpening();
    EXPECT_EQ(Notices(), 0);

    // Another program took the type over during the run: the next opening makes the offer.
    associations_.isDefault = false;
    // No suggestion has been made yet, so the one offer per run is still unused. The spies are in
    // place before the model asks the back end again.
    QSignalSpy status(&model, &DefaultAppViewModel::statusTextChanged);
    QSignalSpy notDefault(&model, &DefaultAppViewModel::isNotDefaultChanged);
    model.SuggestAfterOpening();
    EXPECT_FALSE(model.IsDefault());
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(notDefault.count(), 1);
    EXPECT_EQ(Notices(), 1);
}

TEST_F(DefaultAppTest, RowsThatAreNotARefusalLeaveTheOfferDue) {
    context_->SetFileAssociations(associations_);
    // The rows cover broken JSON, a list instead of an object, a string instead of a boolean, a
    // missing key, a plain false, and a key that differs only in its capital letter.
    for (const char* row : {"not json", "[]", R"({"promptDismissed": "yes"})", "{}", R"({"promptDismissed": false})",
                            R"({"PromptDismissed": true})"}) {
        StoreRow(row);
        // A new model for each row, because the refusal is read when the model is made.
        const DefaultAppViewModel model(*context_);
        EXPECT_FALSE(model.PromptDismissed()) << row;
        EXPECT_TRUE(model.ShowPrompt()) << row;
    }
    // The counterpart to the rows above: a real true is a refusal, and an unknown key beside it
    // does no harm.
    StoreRow(R"({"promptDismissed": true, "other": 1})");
    EXPECT_TRUE(DefaultAppViewModel(*context_).PromptDismissed());
}

TEST_F(DefaultAppTest, AProductWithoutAFileTypeHasNothingToOffer) {
    // The back end below still reports support, so the empty file type alone must make the model
    // unavailable.
    module_->defaultFileType.clear();
    context_->SetFileAssociations(associations_);
    const DefaultAppViewModel model(*context_);
    EXPECT_FALSE(model.IsAvailable());
    EXPECT_EQ(model.FileType(), "");
    EXPECT_FALSE(model.ShowPrompt());
}

TEST_F(DefaultAppTest, ALanguageChangeRenewsTheTexts) {
    context_->SetFileAssociations(associations_);
    DefaultAppViewModel& model = context_->DefaultApp();
    // The texts are worked out from the language, so the model has to announce each of them once
    // for bound views to read them again.
    QSignalSpy title(&model, &DefaultAppViewModel::titleChanged);
    QSignalSpy description(&model, &DefaultAppViewModel::descriptionChanged);
    QSignalSpy status(&model, &DefaultAppViewModel::statusTextChanged);
    Localizer::Current()->SetCulture("de");
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(description.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(model.Title(), "Standard-App für .pdf-Dateien");
    EXPECT_EQ(model.StatusText(), "Derzeit öffnet eine andere App .pdf-Dateien.");
}

}  // namespace
}  // namespace vantle::testing
