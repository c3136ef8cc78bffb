// The update service and its window against a loopback feed signed with a key made at test time, through
// the real checker, downloader and AppImage installer; the window is the real QML one, shown offscreen
// through the real dialog service.
#include "ui/shell/update_service.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/async.h"
#include "core/updates/update_installer.h"
#include "loopback_http_server.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/update_window.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/icon_tones.h"
#include "update_test_support.h"

// Q_IMPORT_QML_PLUGIN pulls the plugin class of a statically linked QML module into the
// executable. Without these lines the linker could drop the plugins, and the engine would not find
// the style or the window's types.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle {
namespace {

using testing::LoopbackHttpServer;
using testing::PumpUntil;
using testing::RunToolChecked;
using testing::SigningKey;
using testing::TempDir;

// A product with a web site, so that the window offers the download page.
class UpdateTestModule : public testing::TestModule {
public:
    // Rebuilds the member from the base product on each call and returns a reference to it, so the
    // reference stays usable as long as the module lives. The AppName is the same text that
    // Publish writes as the feed's product and that Service gives to the checker.
    const ProductInfo& Product() const override {
        product_ = TestModule::Product();
        product_.Website = "https://folvary.example/about";
        product_.AppName = "folvary-test";
        return product_;
    }

private:
    // Mutable because the const Product() has to fill it before handing out a reference.
    mutable ProductInfo product_;
};

// A test usually calls Publish to put a signed feed on server_, then Service to build the service,
// then Start or Check to make it read the feed. Windows that the service opens are collected in
// windows_, and its requests to close the program are counted in closeAsks_, so tests look at
// those members instead of hooking the service themselves.
class UpdateServiceTest : public testing::QmlTest {
protected:
    // One key serves all tests of a suite. AppImageUpdateTest inherits these static functions, so
    // gtest runs them for that suite too; suites run one after the other, so the two pointers hold
    // one pair at a time.
    static void SetUpTestSuite() {
        keyFolder_ = new TempDir();
        key_ = new SigningKey(keyFolder_->Path(), "release");
    }
    static void TearDownTestSuite() {
        // The key was made in the folder, so it goes first.
        delete key_;
        delete keyFolder_;
    }

    void SetUp() override {
        // Qt Quick Controls fixes its style when the first QML importing it is loaded, so this has
        // to come before the owner window below.
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
        IconTones::Install();
        QmlTest::SetUp();
        // A skip in the base SetUp only returns from that function; without this check the rest
        // would run on a fixture that was not prepared.
        if (IsSkipped()) return;
        context_ = VantleContext::Create(module_, dir_.Path().string());
        // The tests compare English texts, so the culture must not depend on the machine.
        Localizer::Current()->SetCulture("en");
        owner_ = qobject_cast<QQuickWindow*>(LoadText(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow { width: 800; height: 600; visible: true })"));
        // A QML error or a root that is not a window leaves this null. The fatal failure ends
        // SetUp here and gtest then does not run the test body.
        ASSERT_NE(owner_, nullptr);
        dialogs_ = std::make_shared<DialogService>(owner_, &Engine());
        context_->SetDialogs(dialogs_);
        shell_ = std::make_unique<ShellViewModel>(context_.get());
    }

    // Takes things down against the order of creation: the service and the shell were given the
    // raw context pointer, so both must be gone before the context is. gtest calls TearDown even
    // when SetUp skipped or failed, which is why service_ and context_ are tested first.
    void TearDown() override {
        if (service_) service_->Dispose();
        service_.reset();
        shell_.reset();
        dialogs_.reset();
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
        // The environment belongs to the whole process, so a path into this test's temporary
        // folder must not reach later tests. Only AppImageUpdateTest sets the flag.
        if (hadAppImage_) ::unsetenv("APPIMAGE");
    }

    std::string Sha256(const std::string& bytes) {
        const auto file = dir_ / "hash-input";
        testing::WriteFile(file, bytes);
        // With -r openssl prints the digest first and the file name after it. A SHA-256 digest is
        // 32 bytes, so its hex form is the first 64 characters.
        return RunToolChecked({"openssl", "dgst", "-sha256", "-r", file.string()}).substr(0, 64);
    }

    // Serves a feed with one release of 1.3 (the test product is 1.2.3) and its package.
    void Publish(bool mandatory, const std::string& package = "package bytes",
                 InstallChannel channel = InstallChannel::LinuxDeb, const char* version = "1.3") {
        // The hash and size in the feed are taken from the same bytes that are served here: the
        // default package gives a size of 13. A test that wants a different answer for the package
        // serves the path again after Publish, which leaves the signed feed as it is.
        server_.Serve("/p.bin", package);
        const std::string feed =
            R"({"schema": 1, "product": "folvary-test", "releases": [{"version": ")" + std::string(version) +
            R"(", "mandatory": )" + (mandatory ? "true" : "false") +
            R"(, "notes": {"en": "Faster pages."}, "files": {")" + InstallChannels::Key(channel) +
            R"(": {"url": ")" + server_.Url("/p.bin") + R"(", "sha256": ")" + Sha256(package) +
            R"(", "size": )" + std::to_string(package.size()) + "}}}]}";
        server_.Serve("/updates.json", feed);
        // The signature covers the exact feed text, so the two are always replaced together here.
        // Serving a new feed alone makes the signature fail, which
        // AFailedCheckKeepsTheLastOfferAndTellsWhy relies on.
        server_.Serve("/updates.json.sig", key_->Sign(feed));
    }

    // The channel must be the one given to Publish, because the feed lists its file under that
    // channel's key only. The test owns the service through service_, so the returned reference
    // ends with TearDown or with another call.
    UpdateService& Service(InstallChannel channel = InstallChannel::LinuxDeb) {
        auto checker = std::make_shared<UpdateChecker>(
            std::make_shared<HttpClient>(), server_.Url("/updates.json"), "folvary-test",
            module_->Product().Version, channel, std::vector<PublicKeyBytes>{key_->PublicKey()});
        service_ = UpdateService::Create(context_.get(), checker);
        // Connected before the service is handed out, so no window can open unrecorded. The
        // service is the sender, so the connection ends with it.
        QObject::connect(service_.get(), &UpdateService::windowShown, [this](QWindow* window) {
            windows_.push_back(qobject_cast<QQuickWindow*>(window));
        });
        return *service_;
    }

    // Starts the service over the owner; closing the owner answers with closeAnswer_ and counts the asks.
    void Start(UpdateService& service) {
        service.Start(owner_, [this]() -> QCoro::Task<bool> {
            // The answer is read at each ask, so a test can refuse the first close and allow the
            // next by changing closeAnswer_ in between.
            ++closeAsks_;
            co_return closeAnswer_;
        });
    }

    // Counts from one: 2 waits for the second window ever shown, even if the first is gone.
    // Exposure is awaited because the tests click into the window next. On a timeout the failure
    // is recorded and the result may be null, so callers assert on it.
    QQuickWindow* WaitForWindow(std::size_t count) {
        EXPECT_TRUE(PumpUntil([&] {
            return windows_.size() >= count && windows_[count - 1] && windows_[count - 1]->isExposed();
        }));
        return windows_.size() >= count ? windows_[count - 1] : nullptr;
    }

    static UpdateWindow* Controller(QQuickWindow* window) {
        return window->property("controller").value<UpdateWindow*>();
    }

    // Searches by objectName through the whole window. A missing part is reported with its name,
    // since the failure would otherwise not tell which one it was.
    static QQuickItem* Part(QQuickWindow* window, const char* name) {
        auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    static void Click(QQuickWindow* window, const char* button) {
        QQuickItem* item = Part(window, button);
        // The click goes to the centre of the item, converted from item to window coordinates: for
        // an item of 80 by 30 that is the point (40, 15) within it.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    static QString TextOf(QQuickWindow* window, const char* name) {
        return Part(window, name)->property("text").toString();
    }

    // Runs a check to its end (the window, when one opens, is driven by the caller's action first).
    void Check(UpdateService& service, bool user) {
        bool done = false;
        // The lambda captures nothing and takes pointers as arguments, because arguments are
        // copied into the coroutine while the temporary lambda dies at the end of this statement.
        // Captures would dangle after the first suspension. The locals pointed to must live until
        // the task ends, so the wait follows directly.
        StartUiTask([](UpdateService* s, bool u, bool* d) -> QCoro::Task<> {
            co_await s->CheckAsync(u);
            *d = true;
        }(&service, user, &done));
        ASSERT_TRUE(PumpUntil([&] { return done; }));
    }

    int ToastCount() { return shell_->Toasts()->Count(); }

    static TempDir* keyFolder_;
    static SigningKey* key_;
    TempDir dir_;
    std::shared_ptr<UpdateTestModule> module_ = std::make_shared<UpdateTestModule>();
    std::unique_ptr<VantleContext> context_;
    QQuickWindow* owner_ = nullptr;
    std::shared_ptr<DialogService> dialogs_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<UpdateService> service_;
    LoopbackHttpServer server_;
    // QPointer turns null when a window is destroyed, so an entry for a closed window can be
    // tested but keeps its place in the count.
    std::vector<QPointer<QQuickWindow>> windows_;
    bool closeAnswer_ = false;
    int closeAsks_ = 0;
    bool hadAppImage_ = false;
};

TempDir* UpdateServiceTest::keyFolder_ = nullptr;
SigningKey* UpdateServiceTest::key_ = nullptr;

TEST_F(UpdateServiceTest, AutomaticChecksAnnounceAnOptionalOfferOncePerVersion) {
    Publish(false);
    UpdateService& service = Service();
    Start(service);
    // Nothing but Start was called, so the check that finds the offer is the service's own.
    ASSERT_TRUE(PumpUntil([&] { return service.Status() == UpdateStatus::Available; }));
    ASSERT_TRUE(PumpUntil([&] { return ToastCount() == 1; }));
    auto* notice = shell_->Toasts()->At<NotificationItem>(0);
    EXPECT_EQ(notice->Title(), "Update available");
    EXPECT_EQ(notice->Message(), "Folvary Test 1.3.0 is available. You have version 1.2.3.");
    ASSERT_EQ(notice->Actions().size(), 2);
    EXPECT_EQ(notice->Actions()[0].Text(), "Update now");
    EXPECT_EQ(notice->Actions()[1].Text(), "Later");
    EXPECT_EQ(service.StatusText(), "Version 1.3.0 is available.");
    EXPECT_TRUE(service.CanInstall());
    EXPECT_TRUE(windows_.empty());

    // The feed is fetched a second time, hence two requests, but it offers the same 1.3.0 again,
    // so no second toast appears.
    Check(service, false);
    EXPECT_EQ(ToastCount(), 1);
    EXPECT_EQ(server_.RequestCount("/updates.json"), 2);

    // A feed without anything newer: up to date, the offer cleared, nothing shown.
    Publish(false, "package bytes", InstallChannel::LinuxDeb, "1.2.3");
    // The feed now offers 1.2.3, equal to the running version, and equal does not count as newer.
    // This is a user's check, yet with nothing to offer it opens no window.
    Check(service, true);
    EXPECT_EQ(service.Status(), UpdateStatus::UpToDate);
    EXPECT_FALSE(service.Offer().has_value());
    EXPECT_TRUE(service.StatusText().startsWith("You have the latest version (checked at "));
    EXPECT_EQ(ToastCount(), 1);
    EXPECT_TRUE(windows_.empty());
}

TEST_F(UpdateServiceTest, AUserCheckOpensTheWindowAndEscapeLeavesAnOptionalOffer) {
    Publish(false);
    UpdateService& service = Service();
    Start(service);
    ASSERT_TRUE(PumpUntil([&] { return ToastCount() == 1; }));
    bool done = false;
    // CheckNowAsync does not finish while its window is open, so it is started without waiting;
    // done then shows that Escape ended it.
    StartUiTask([](UpdateService* s, bool* d) -> QCoro::Task<> {
        co_await s->CheckNowAsync();
        *d = true;
    }(&service, &done));
    QQuickWindow* window = WaitForWindow(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Update available");
    EXPECT_EQ(TextOf(window, "headline"), "Folvary Test 1.3.0");
    EXPECT_EQ(TextOf(window, "primary"), "Update now");
    EXPECT_EQ(TextOf(window, "secondary"), "Later");
    EXPECT_TRUE(Part(window, "notes")->isVisible());
    EXPECT_FALSE(Part(window, "progress")->isVisible());
    // Key events reach the active window only, so activation is awaited before the Escape.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    // Leaving an optional offer neither asks to close the program nor adds or removes the notice.
    EXPECT_EQ(closeAsks_, 0);
    EXPECT_EQ(ToastCount(), 1);
}

TEST_F(UpdateServiceTest, AMandatoryOfferInsistsUntilTheProgramCloses) {
    Publish(true);
    UpdateService& service = Service();
    Start(service);
    // A mandatory offer opens its window from the automatic check, with no toast first.
    QQuickWindow* window = WaitForWindow(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ToastCount(), 0);
    EXPECT_EQ(window->title(), "Update required");
    EXPECT_EQ(TextOf(window, "secondary"), "Quit");
    EXPECT_EQ(service.StatusText(), "Version 1.3.0 is a required update.");

    // Neither Escape nor the window's close control lets it go.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    // Lets anything the key or the close has queued run, so a delayed hide would show up in the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    // Quit, but the program stays open (a question was cancelled): the window comes back.
    Click(window, "secondary");
    // closeAnswer_ is still false, so the close is refused. The returning window is a new one,
    // which is why the second entry is awaited.
    QQuickWindow* again = WaitForWindow(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(closeAsks_, 1);
    closeAnswer_ = true;
    std::optional<UpdateWindowOutcome> outcome;
    // Connected before the click, since the window reports its outcome once while closing. The
    // signal carries the enum as an int.
    QObject::connect(Controller(again), &UpdateWindow::finished,
                     [&](int value) { outcome = static_cast<UpdateWindowOutcome>(value); });
    Click(again, "secondary");
    ASSERT_TRUE(PumpUntil([&] { return closeAsks_ == 2; }));
    EXPECT_EQ(outcome, UpdateWindowOutcome::Quit);
    // The close was allowed this time, so no third window follows.
    EXPECT_EQ(windows_.size(), 2u);
}

TEST_F(UpdateServiceTest, ProgressShowsWholePercentsRoundedHalfToEven) {
    // 12.5 goes to the even 12, where rounding half up would give 13; 13.5 goes to the even 14,
    // where cutting off would give 13.
    EXPECT_EQ(UpdateWindow::Percent(0.125), 12);
    EXPECT_EQ(UpdateWindow::Percent(0.136), 14);
    EXPECT_EQ(UpdateWindow::Percent(0.135), 14);
    EXPECT_EQ(UpdateWindow::Percent(1.0), 100);
    UpdateService& service = Service();
    // The controller works without its QML window here. The text shows the rounded 12 while
    // Progress() keeps the exact fraction.
    UpdateWindow window(&service, UpdateOffer{});
    window.ReportProgress(0.125);
    EXPECT_EQ(window.StatusText(), "Downloading… 12 %");
    EXPECT_DOUBLE_EQ(window.Progress(), 0.125);
}

TEST_F(UpdateServiceTest, FailuresGetTheirTexts) {
    struct Case {
        UpdateFailure failure;
        const char* text;
    } cases[] = {
        {UpdateFailure::Network,
         "The update could not be downloaded. Check your internet connection and try again."},
        {UpdateFailure::BadSignature, "The update could not be verified, so it was not installed."},
        {UpdateFailure::BadFeed, "The update could not be verified, so it was not installed."},
        {UpdateFailure::BadDownload,
         "The downloaded file was damaged or incomplete and has been deleted. Try again."},
        {UpdateFailure::InstallCancelled,
         "Installing needs your administrator password. Try again, or install the new version from the "
         "download page."},
        {UpdateFailure::NotWritable,
         "The app's file cannot be replaced from here. Download the new version from the download page."},
        {UpdateFailure::InstallFailed, "The update could not be installed: dpkg said no"},
    };
    // Each case passes the same detail text, but only InstallFailed shows it. A bad signature and
    // a bad feed share one text.
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateWindow::Describe(UpdateException(c.failure, "dpkg said no")), c.text);
    }
}

TEST_F(UpdateServiceTest, AConnectionCutMidDownloadShowsTheNetworkTextAndCanBeRetried) {
    const std::string package(200000, 'p');
    // Publishing first puts the size and hash of all 200,000 bytes into the signed feed; the
    // response below then replaces only the package and sends 1,000 of them.
    Publish(false, package);
    // The package's server announces the whole file but sends only part of it.
    server_.Serve(
        "/p.bin",
        LoopbackHttpServer::Response{
            200, package.substr(0, 1000), {{"Content-Length", std::to_string(package.size())}}, {}});
    UpdateService& service = Service();
    Start(service);
    ASSERT_TRUE(PumpUntil([&] { return service.Status() == UpdateStatus::Available; }));
    StartUiTask(service.InstallNowAsync());
    QQuickWindow* window = WaitForWindow(1);
    ASSERT_NE(window, nullptr);
    Click(window, "primary");
    ASSERT_TRUE(PumpUntil([&] { return Part(window, "error")->isVisible(); }));
    EXPECT_EQ(TextOf(window, "error"),
              "The update could not be downloaded. Check your internet connection and try again.");
    EXPECT_TRUE(Part(window, "downloadPage")->isVisible());
    EXPECT_EQ(TextOf(window, "primary"), "Try again");
    EXPECT_TRUE(Part(window, "primary")->isEnabled());
    EXPECT_FALSE(Part(window, "progress")->isVisible());
    EXPECT_TRUE(window->isVisible());
    // One request so far: the failure alone does not start another try.
    EXPECT_EQ(server_.RequestCount("/p.bin"), 1);
    // Retrying runs the download again.
    Click(window, "primary");
    // Both conditions are needed. The window is not busy before the retry begins, and the second
    // request is counted before its download has failed.
    ASSERT_TRUE(
        PumpUntil([&] { return server_.RequestCount("/p.bin") == 2 && !Controller(window)->Busy(); }));
    EXPECT_TRUE(Part(window, "error")->isVisible());
}

TEST_F(UpdateServiceTest, AWindowThatIsWorkingCannotBeClosed) {
    // The Windows installer channel runs nothing before exit, so the window finishes right after the
    // download.
    Publish(false, "package bytes", InstallChannel::WindowsInstaller);
    // The package arrives late, so the download is still running when the close is tried.
    server_.Serve("/p.bin",
                  LoopbackHttpServer::Response{200, "package bytes", {}, std::chrono::milliseconds(800)});
    UpdateService& service = Service(InstallChannel::WindowsInstaller);
    Start(service);
    ASSERT_TRUE(PumpUntil([&] { return service.Status() == UpdateStatus::Available; }));
    StartUiTask(service.InstallNowAsync());
    // The window may be destroyed once it has finished, so the pointer must be able to turn null;
    // the later check accepts a destroyed window as well as a hidden one.
    QPointer<QQuickWindow> window = WaitForWindow(1);
    ASSERT_NE(window, nullptr);
    Click(window, "primary");
    ASSERT_TRUE(Controller(window)->Busy());
    EXPECT_FALSE(Part(window, "primary")->isEnabled());
    EXPECT_TRUE(Part(window, "progress")->isVisible());
    EXPECT_TRUE(TextOf(window, "status").startsWith("Downloading… "));
    window->close();
    EXPECT_TRUE(window->isVisible());
    // Then it closes itself with Install; the program was kept open, so nothing is left pending.
    ASSERT_TRUE(PumpUntil([&] { return closeAsks_ == 1; }));
    EXPECT_FALSE(window && window->isVisible());
    // closeAnswer_ is false by default, so the program stays open and the service drops the file
    // it would have run at exit.
    EXPECT_FALSE(service.PendingFile().has_value());
}

class AppImageUpdateTest : public UpdateServiceTest {
protected:
    void SetUp() override {
        UpdateServiceTest::SetUp();
        appImage_ = dir_ / "Folvary.AppImage";
        // Stands for the running program. The AppImage runtime puts the path of its image into
        // APPIMAGE, so setting it below makes this file the one to be replaced.
        testing::WriteFile(appImage_, "old program");
        ::setenv("APPIMAGE", appImage_.c_str(), 1);
        hadAppImage_ = true;
        marker_ = dir_ / "relaunched";
        // The package is a shell script that writes the marker file, so a test can tell from that
        // file whether the new program was started.
        package_ = "#!/bin/sh\necho started > '" + marker_.string() + "'\n";
        Publish(false, package_, InstallChannel::LinuxAppImage);
    }

    // Takes the offer through the window's "Update now".
    void Install(UpdateService& service) {
        Start(service);
        ASSERT_TRUE(PumpUntil([&] { return service.Status() == UpdateStatus::Available; }));
        bool done = false;
        // InstallNowAsync ends only after the window has finished and the close was asked for, so
        // once done is set the callers can check the outcome without further waiting.
        StartUiTask([](UpdateService* s, bool* d) -> QCoro::Task<> {
            co_await s->InstallNowAsync();
            *d = true;
        }(&service, &done));
        QQuickWindow* window = WaitForWindow(1);
        ASSERT_NE(window, nullptr);
        Click(window, "primary");
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        // Only Install (or Quit, which an optional offer does not have) asks to close the program.
        EXPECT_EQ(closeAsks_, 1);
    }

    std::filesystem::path appImage_;
    std::filesystem::path marker_;
    std::string package_;
};

TEST_F(AppImageUpdateTest, ThePreparedDownloadReplacesTheAppImageAndStartsAtExit) {
    // Must be set before Install, which runs through the question to close.
    closeAnswer_ = true;
    UpdateService& service = Service(InstallChannel::LinuxAppImage);
    Install(service);
    EXPECT_EQ(testing::ReadText(appImage_), package_);
    ASSERT_TRUE(service.PendingFile().has_value());
    // The file is already replaced at this point, but the new program must not start before
    // CompleteIfPending.
    EXPECT_FALSE(std::filesystem::exists(marker_));
    service.CompleteIfPending();
    // The script runs as a process of its own, so its marker can appear some time after the call
    // returns.
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker_); }));
}

TEST_F(AppImageUpdateTest, CancellingTheCloseAfterInstallLeavesNothingPending) {
    closeAnswer_ = false;
    UpdateService& service = Service(InstallChannel::LinuxAppImage);
    Install(service);
    EXPECT_EQ(closeAsks_, 1);
    EXPECT_FALSE(service.PendingFile().has_value());
    // What the window installed stays installed; nothing starts at exit.
    EXPECT_EQ(testing::ReadText(appImage_), package_);
    service.CompleteIfPending();
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(UpdateServiceTest, ACheckDuringACheckDoesNothing) {
    Publish(false);
    UpdateService& service = Service();
    bool first = false;
    bool second = false;
    // Start is not called in this test, so the two tasks below are the only checks and the request
    // count is theirs alone.
    auto run = [](UpdateService* s, bool* d) -> QCoro::Task<> {
        co_await s->CheckAsync(false);
        *d = true;
    };
    StartUiTask(run(&service, &first));
    // A task runs at once up to its first suspension, so the status is already Checking without
    // pumping events. For the same reason the second task, which returns early, has set its flag
    // by the next check.
    EXPECT_EQ(service.Status(), UpdateStatus::Checking);
    StartUiTask(run(&service, &second));
    EXPECT_TRUE(second);
    ASSERT_TRUE(PumpUntil([&] { return first; }));
    EXPECT_EQ(server_.RequestCount("/updates.json"), 1);
}

TEST_F(UpdateServiceTest, AFailedCheckKeepsTheLastOfferAndTellsWhy) {
    Publish(false);
    UpdateService& service = Service();
    Check(service, false);
    ASSERT_EQ(service.Status(), UpdateStatus::Available);
    // A hostile feed: changed after it was signed.
    server_.Serve("/updates.json", R"({"schema": 1, "product": "folvary-test", "releases": []})");
    // The signature on the server still belongs to the earlier feed, so the new text fails
    // verification. The status becomes Failed, but the offer from the first check stays.
    Check(service, false);
    EXPECT_EQ(service.Status(), UpdateStatus::Failed);
    EXPECT_TRUE(service.Offer().has_value());
    EXPECT_EQ(service.StatusText(),
              "Could not check for updates. The update could not be verified, so it was not installed.");
}

TEST_F(UpdateServiceTest, AnUnexpectedCheckFailureDoesNotBlockLaterChecks) {
    Publish(false);
    // A trusted key that is not a key at all is a fault of the program, not of the feed.
    auto checker =
        std::make_shared<UpdateChecker>(std::make_shared<HttpClient>(), server_.Url("/updates.json"),
                                        "folvary-test", module_->Product().Version, InstallChannel::LinuxDeb,
                                        std::vector<PublicKeyBytes>{PublicKeyBytes{1, 2, 3}});
    service_ = UpdateService::Create(context_.get(), checker);
    // Each check must run to its own failure: a service left "checking" would return from the second at once
    // without asking the feed again.
    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE(check);
        bool failed = false;
        bool done = false;
        // The exception is caught inside the coroutine, so done is set either way and failed tells
        // whether the check threw.
        StartUiTask([](UpdateService* s, bool* f, bool* d) -> QCoro::Task<> {
            try {
                co_await s->CheckAsync(false);
            } catch (const InvalidDataException&) {
                *f = true;
            }
            *d = true;
        }(service_.get(), &failed, &done));
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        EXPECT_TRUE(failed);
        // A fault of the program goes to the caller as an exception and returns the service to
        // Idle, unlike a feed that fails verification, which ends in Failed.
        EXPECT_EQ(service_->Status(), UpdateStatus::Idle);
        // The requests must grow with the rounds, so round 2 expects 2.
        EXPECT_EQ(server_.RequestCount("/updates.json"), check);
    }
}

TEST_F(UpdateServiceTest, TryCreateNeedsAChannelAndAFeedTheCheckerAccepts) {
    struct Case {
        const char* name;
        const char* feed;
        InstallChannel channel;
        bool created;
    } cases[] = {
        {"loopback feed", "http://127.0.0.1:9/updates.json", InstallChannel::LinuxDeb, true},
        {"no install channel", "http://127.0.0.1:9/updates.json", InstallChannel::None, false},
        {"plain http to another host", "http://example.org/updates.json", InstallChannel::LinuxDeb, false},
        {"not an address: the product's own feed", "updates.json", InstallChannel::LinuxDeb, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is only created and dropped again, never started, so no feed has to answer
        // at these addresses.
        auto service = UpdateService::TryCreate(context_.get(), c.feed, c.channel);
        EXPECT_EQ(service != nullptr, c.created);
        if (service) {
            EXPECT_EQ(service->Channel(), c.channel);
        }
    }
    // The channel is a valid one, so the null context alone causes the exception.
    EXPECT_THROW(UpdateService::TryCreate(nullptr, nullptr, InstallChannel::LinuxDeb), ArgumentNullException);
    // Without a data root override the service is wanted; with one only when a feed is named.
    EXPECT_TRUE(UpdateService::IsWanted(std::nullopt, nullptr));
    // A null feed and an empty one both count as not named.
    EXPECT_FALSE(UpdateService::IsWanted(std::string("/tmp/x"), nullptr));
    EXPECT_FALSE(UpdateService::IsWanted(std::string("/tmp/x"), ""));
    EXPECT_TRUE(UpdateService::IsWanted(std::string("/tmp/x"), "http://127.0.0.1:9/u.json"));
}

}  // namespace
}  // namespace vantle
