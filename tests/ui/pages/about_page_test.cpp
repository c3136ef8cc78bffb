// The about page's model: the site and version texts, the update line only with an update service, the
// toolkit line, the web site opened through the dialog service, and the system summary copied to the
// clipboard (under Xvfb read back with xclip).
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include "ui/pages/about_page_view_model.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_model_support.h"
#include "ui/support/xvfb.h"

namespace vantle::testing {
namespace {

class AboutPageTest : public ShellFixture {
protected:
    // The site goes into module_ before the base set-up runs, and the fake dialogs go into
    // context_ after it.
    void SetUp() override {
        module_->website = "https://folvary.app";
        ShellFixture::SetUp();
        context_->SetDialogs(dialogs_);
    }
    AboutPageViewModel& Page() { return *Shell().AboutPage(); }

    // Shared with the context, so a test can read what the page sent to the dialogs: the addresses
    // opened and the text copied.
    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
};

TEST_F(AboutPageTest, TheSiteShowsAsHostAndPathWithoutTrailingSlashes) {
    struct Case {
        std::optional<std::string> website;
        const char* text;
    };
    const Case cases[] = {
        {"https://folvary.app", "folvary.app"},
        {"https://folvary.app/", "folvary.app"},
        {"https://example.com/docs/", "example.com/docs"},
        {"https://example.com:8443/a/b//?q=1#top", "example.com/a/b"},
        {"http://EXAMPLE.com/Help", "example.com/Help"},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The site changes underneath the same shell, so the page must work out its texts from
        // module_ on reading and not keep a copy from the start.
        module_->website = c.website;
        EXPECT_EQ(Page().WebsiteText(), c.text) << c.website.value_or("none");
        EXPECT_EQ(Page().HasWebsite(), c.website.has_value());
        // With no site the expected tip is the same sentence around an empty name; HasWebsite is
        // what tells the two cases apart.
        EXPECT_EQ(Page().WebsiteTip(), QStringLiteral("Open %1 in your browser").arg(c.text));
    }
}

TEST_F(AboutPageTest, IdentityVersionAndToolkitLines) {
    // The third part is -1, meaning it is not set, and the text must show it as 0: "1.4.0", not
    // "1.4.-1".
    module_->version = ProductVersion{1, 4, -1};
    EXPECT_EQ(Page().ProductName(), "Folvary Test");
    EXPECT_EQ(Page().VersionText(), "Version 1.4.0");
    EXPECT_EQ(Page().ProductIcon(), Shell().ProductIcon());
    const QString toolkit = AboutPageViewModel::UiFrameworkText();
    EXPECT_TRUE(toolkit.startsWith("Qt 6.")) << toolkit.toStdString();
    EXPECT_EQ(toolkit.indexOf('+'), -1);
    // qVersion may carry build data after a plus sign. Section 0 is the part before it, or the
    // whole string when there is no plus.
    EXPECT_EQ(toolkit, QStringLiteral("Qt ") + QString::fromLatin1(qVersion()).section('+', 0, 0));

    // No update service here: no updates row and no caption.
    EXPECT_FALSE(Page().HasUpdates());
    EXPECT_EQ(Page().Updates(), nullptr);
    EXPECT_EQ(Page().UpdatesText(), "");

    // The spies are attached before the language changes, so each counts exactly what that one
    // change announces. The updates text is announced too, although it is empty here.
    QSignalSpy version(&Page(), &AboutPageViewModel::versionTextChanged);
    QSignalSpy tip(&Page(), &AboutPageViewModel::websiteTipChanged);
    QSignalSpy updates(&Page(), &AboutPageViewModel::updatesTextChanged);
    Localizer::Current()->SetCulture("ja");
    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(tip.count(), 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(Page().VersionText(), "バージョン 1.4.0");
    EXPECT_EQ(Page().WebsiteTip(), "folvary.app をブラウザーで開く");
}

TEST_F(AboutPageTest, TheSiteOpensThroughTheDialogServiceAndTheSummaryIsCopied) {
    WaitFor(Page().OpenWebsiteCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs_->webAddresses, QList<QUrl>{QUrl("https://folvary.app")});
    // The command can still be run without a site. The address list keeps the entry from the first
    // run, so a size of 1 shows that the second run added nothing.
    module_->website.reset();
    WaitFor(Page().OpenWebsiteCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs_->webAddresses.size(), 1) << "no site, nothing to open";

    WaitFor(Page().CopyDiagnosticsSummaryCommand()->ExecuteAsync());
    ASSERT_TRUE(dialogs_->clipboard);
    EXPECT_TRUE(dialogs_->clipboard->startsWith("Product: Folvary Test (folvary-test) 1.2.3\n"))
        << dialogs_->clipboard->toStdString();
    // The summary must reach the clipboard as ordinary text, not marked as a secret.
    EXPECT_FALSE(dialogs_->lastCopyWasSecret);
    EXPECT_EQ(Shell().Notifications()->Count(), 0) << "no notice follows the copy";
}

// The notice on third-party software lies beside the program (and every program of the build), and the about
// page's text names only components that the notice lists.
TEST_F(AboutPageTest, TheThirdPartyNoticeLiesBesideTheProgramAndCoversTheAboutText) {
    const std::filesystem::path source = std::filesystem::path(FOLVARY_SOURCE_DIR) / "THIRD-PARTY-NOTICES.txt";
    const std::filesystem::path beside =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "THIRD-PARTY-NOTICES.txt";
    ASSERT_TRUE(std::filesystem::exists(beside)) << beside;
    const std::string notice = ReadText(beside);
    // Comparing the contents, not just the presence, catches a copy beside the program that has
    // fallen behind the one in the source tree.
    EXPECT_EQ(notice, ReadText(source));
    const std::string about = Localizer::Current()->Get("about.thirdParty.text");
    EXPECT_NE(about.find("THIRD-PARTY-NOTICES.txt"), std::string::npos);
    // Each name must occur in both texts, so a component added to this list needs an entry in the
    // notice and a mention in the about text.
    for (const char* component : {"Qt", "PDFium", "qpdf", "SQLite", "OpenSSL", "ICU", "Cairo", "HarfBuzz", "libcurl",
                                  "Material Design Icons", "LGPL-3.0", "Apache-2.0", "BSD-3-Clause"}) {
        EXPECT_NE(about.find(component), std::string::npos) << component;
        EXPECT_NE(notice.find(component), std::string::npos) << component;
    }
}

class AboutPageOnX11Test : public ShellFixture {};

TEST_F(AboutPageOnX11Test, CopySystemInformationReachesTheDesktopClipboard) {
    // Outside X11 the body hands over to RunInsideXvfb and returns; the steps below run only where
    // OnX11 holds.
    if (!OnX11()) return RunInsideXvfb();
    QQuickWindow main;
    // The real dialog service replaces the fake here, because the text has to pass through the
    // desktop's clipboard for xclip to read it.
    context_->SetDialogs(std::make_shared<DialogService>(&main));
    WaitFor(Shell().AboutPage()->CopyDiagnosticsSummaryCommand()->ExecuteAsync());
    const ToolResult text = Xclip({"-o"});
    EXPECT_EQ(text.exitCode, 0) << text.output;
    // Searching backwards from position 0 can only match at the very start, so this is a check for
    // the prefix.
    EXPECT_EQ(text.output.rfind("Product: ", 0), 0u) << text.output;
}

}  // namespace
}  // namespace vantle::testing
