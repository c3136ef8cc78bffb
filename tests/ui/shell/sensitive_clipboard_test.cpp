/*
 * Checks how a secret copied through SensitiveClipboard leaves the clipboard again, with the fake
 * dialog service's field in place of the system clipboard. Copying a secret schedules a clearing
 * after a delay read from a callback; when it falls due, a signal tells whether anything was
 * cleared, and the fixture collects these results in order. The tests copy, perhaps change the
 * clipboard or copy again, and then wait for the results. A last test calls the null dialog
 * service and expects the answers of a user who cancels.
 */
#include "ui/shell/sensitive_clipboard.h"

#include <gtest/gtest.h>

#include "core/async.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/null_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle {
namespace {

using testing::FakeDialogService;
using testing::PumpUntil;

class SensitiveClipboardTest : public ::testing::Test {
protected:
    // Waits for the scheduled clearings that are due and returns what each found.
    std::vector<bool> WaitForClearings(std::size_t count) {
        // The count is the total since the fixture was built, not the number still to come: asking
        // for 1 and then for 2 returns the first result again, followed by the second.
        EXPECT_TRUE(PumpUntil([&] { return finished_.size() >= count; }));
        return finished_;
    }

    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
    // Read through the callback below, so a test can change it between two copies.
    int delay_ = 1;
    // Initialised from dialogs_ and a callback that reads delay_, so both are declared before it.
    SensitiveClipboard clipboard_{dialogs_, [this] { return delay_; }};
    std::vector<bool> finished_;
    QMetaObject::Connection connection_ =
        QObject::connect(&clipboard_, &SensitiveClipboard::ScheduledClearFinished,
                         [this](bool cleared) { finished_.push_back(cleared); });
};

TEST_F(SensitiveClipboardTest, ASecretLeavesTheClipboardAfterTheDelay) {
    WaitFor(clipboard_.CopyAsync("hunter2", true));
    EXPECT_EQ(dialogs_->clipboard, "hunter2");
    EXPECT_TRUE(dialogs_->lastCopyWasSecret);
    EXPECT_TRUE(clipboard_.IsHoldingSecret());
    EXPECT_EQ(WaitForClearings(1), std::vector<bool>{true});
    EXPECT_EQ(dialogs_->clipboard, std::nullopt);
    EXPECT_FALSE(clipboard_.IsHoldingSecret());
}

TEST_F(SensitiveClipboardTest, TextCopiedElsewhereMeanwhileStays) {
    WaitFor(clipboard_.CopyAsync("hunter2", true));
    // Written straight into the fake, past SensitiveClipboard, which learns of it only when the
    // clearing falls due and finds other text than its own.
    dialogs_->clipboard = "copied in another program";
    EXPECT_EQ(WaitForClearings(1), std::vector<bool>{false});
    EXPECT_EQ(dialogs_->clipboard, "copied in another program");
    EXPECT_FALSE(clipboard_.IsHoldingSecret());
}

TEST_F(SensitiveClipboardTest, OnlyTheNewestSecretsTimerClears) {
    WaitFor(clipboard_.CopyAsync("first", true));
    // The longer delay makes the second clearing fall due after the first, so the order of the
    // results is fixed: false, then true.
    delay_ = 2;
    WaitFor(clipboard_.CopyAsync("second", true));
    EXPECT_EQ(WaitForClearings(1), std::vector<bool>{false});  // the first timer finds a newer secret
    EXPECT_EQ(dialogs_->clipboard, "second");
    EXPECT_TRUE(clipboard_.IsHoldingSecret());
    EXPECT_EQ(WaitForClearings(2), (std::vector<bool>{false, true}));
    EXPECT_EQ(dialogs_->clipboard, std::nullopt);
}

TEST_F(SensitiveClipboardTest, APlainCopyReleasesTheSecret) {
    WaitFor(clipboard_.CopyAsync("hunter2", true));
    WaitFor(clipboard_.CopyAsync("plain", false));
    EXPECT_FALSE(dialogs_->lastCopyWasSecret);
    EXPECT_FALSE(clipboard_.IsHoldingSecret());
    // Releasing the secret does not silence its timer: the clearing still reports, but leaves the
    // plain text alone.
    EXPECT_EQ(WaitForClearings(1), std::vector<bool>{false});
    EXPECT_EQ(dialogs_->clipboard, "plain");
}

TEST_F(SensitiveClipboardTest, NeverClearingKeepsTheSecretUntilTheHostClearsAtExit) {
    // With a delay of 0 no clearing is scheduled, so no result arrives by the end of the test.
    delay_ = 0;
    EXPECT_EQ(clipboard_.ClearAfterSeconds(), 0);
    WaitFor(clipboard_.CopyAsync("kept", true));
    EXPECT_TRUE(clipboard_.IsHoldingSecret());
    EXPECT_EQ(dialogs_->clipboard, "kept");

    // At exit the host clears whatever secret is still owned, whichever copy it came from.
    EXPECT_TRUE(WaitFor(clipboard_.ClearIfOwnedAsync()));
    EXPECT_EQ(dialogs_->clipboard, std::nullopt);
    // The first call gave up ownership, so a second one finds nothing to clear.
    EXPECT_FALSE(WaitFor(clipboard_.ClearIfOwnedAsync()));
    EXPECT_TRUE(finished_.empty());
}

TEST_F(SensitiveClipboardTest, WithoutAClipboardNothingIsCleared) {
    // The fake now drops copies and reads back nothing, so the clearing that falls due finds no
    // text of its own and reports false.
    dialogs_->clipboardAvailable = false;
    WaitFor(clipboard_.CopyAsync("hunter2", true));
    EXPECT_EQ(WaitForClearings(1), std::vector<bool>{false});
}

TEST_F(SensitiveClipboardTest, ANullTextIsRefused) {
    try {
        // QString() is null, not merely empty. The call and the wait both stand inside the try, so
        // the failure is caught whichever of them throws it, and its parameter name can be
        // checked.
        WaitFor(clipboard_.CopyAsync(QString(), false));
        FAIL() << "no failure";
    } catch (const ArgumentNullException& failure) {
        EXPECT_EQ(failure.ParamName(), "text");
    }
    EXPECT_THROW(SensitiveClipboard(nullptr, [] { return 1; }), ArgumentNullException);
}

TEST(NullDialogServiceTest, AnswersAsIfTheUserChoseNothing) {
    // Kept as a reference to the interface; the last line checks that Instance() still hands out
    // this same object.
    IDialogService& dialogs = *NullDialogService::Instance();
    EXPECT_TRUE(WaitFor(dialogs.OpenFilesAsync("t", true, std::nullopt)).isEmpty());
    EXPECT_EQ(WaitFor(dialogs.OpenFolderAsync("t")), std::nullopt);
    EXPECT_EQ(WaitFor(dialogs.SaveFileAsync("t", "a.pdf", std::nullopt)), std::nullopt);
    EXPECT_FALSE(WaitFor(dialogs.ConfirmAsync("t", "m", "Yes", "No")));
    EXPECT_EQ(WaitFor(dialogs.ChooseAsync("t", "m", "A", "B", "C")), DialogChoice::Cancel);
    EXPECT_EQ(WaitFor(dialogs.PromptAsync("t", "m", "v")), std::nullopt);
    EXPECT_EQ(WaitFor(dialogs.PromptPasswordAsync("t", "m")), std::nullopt);
    EXPECT_EQ(WaitFor(dialogs.GetClipboardTextAsync()), std::nullopt);
    // These calls have no answer to compare; it is enough that each one completes and WaitFor
    // returns.
    WaitFor(dialogs.CopyTextAsync("x", true));
    WaitFor(dialogs.ClearClipboardAsync());
    WaitFor(dialogs.RevealFileInSystemAsync("/nowhere/x.pdf"));
    WaitFor(dialogs.OpenFolderInSystemAsync("/nowhere"));
    WaitFor(dialogs.ShowDialogAsync(nullptr));
    EXPECT_EQ(NullDialogService::Instance().get(), &dialogs);
}

}  // namespace
}  // namespace vantle
