// The sensitive clipboard against a real X server and another clipboard program (xclip).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <filesystem>

#include "common/process.h"
#include "core/async.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/sensitive_clipboard.h"
#include "ui/shell/shell_test_support.h"
#include "ui/support/xvfb.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using testing::OnX11;
using testing::PumpUntil;
using testing::RunInsideXvfb;
using testing::RunTool;
using testing::ToolResult;
using testing::Xclip;

// Without an X server SetUp leaves clipboard_ and dialogs_ null, so a test has to hand over to
// RunInsideXvfb before it touches them. On X11 finished_ gets one entry for each
// ScheduledClearFinished signal.
class SensitiveClipboardOnX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnX11()) return;
        dialogs_ = std::make_shared<DialogService>(&main_);
        clipboard_ = std::make_unique<SensitiveClipboard>(dialogs_, [] { return 1; });
        QObject::connect(clipboard_.get(), &SensitiveClipboard::ScheduledClearFinished,
                         [this](bool cleared) { finished_.push_back(cleared); });
    }

    QQuickWindow main_;
    std::shared_ptr<DialogService> dialogs_;
    std::unique_ptr<SensitiveClipboard> clipboard_;
    std::vector<bool> finished_;
};

TEST_F(SensitiveClipboardOnX11Test, ASecretIsGoneAfterTheDelayAndSkippedByHistories) {
    if (!OnX11()) return RunInsideXvfb();

    // X11 keeps copied text with the program that owns the selection, so the xclip reads below are
    // answered by this very process.
    WaitFor(clipboard_->CopyAsync("s3cret-value", true));
    const ToolResult text = Xclip({"-o"});
    EXPECT_EQ(text.exitCode, 0) << text.output;
    EXPECT_EQ(text.output, "s3cret-value");
    // TARGETS is the X11 request for the list of formats the owner offers. A clipboard history can
    // find the hint there and then read its value, "secret".
    const ToolResult targets = Xclip({"-o", "-t", "TARGETS"});
    EXPECT_NE(targets.output.find(DialogService::PasswordHintType), std::string::npos) << targets.output;
    EXPECT_EQ(Xclip({"-o", "-t", DialogService::PasswordHintType}).output, "secret");

    ASSERT_TRUE(PumpUntil([&] { return !finished_.empty(); }));
    EXPECT_EQ(finished_, std::vector<bool>{true});
    // With nothing left to paste, xclip may report an error instead of text, so only the absence
    // of the secret is checked.
    const ToolResult after = Xclip({"-o"});
    EXPECT_EQ(after.output.find("s3cret-value"), std::string::npos) << after.output;
}

TEST_F(SensitiveClipboardOnX11Test, TextAnotherProgramCopiesMeanwhileStays) {
    if (!OnX11()) return RunInsideXvfb();

    WaitFor(clipboard_->CopyAsync("s3cret-value", true));
    // The flag is connected after the copy has finished, so that it stands for the takeover by
    // xclip. X11 also has a primary selection, hence the check of the mode.
    bool lostOwnership = false;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) lostOwnership = true;
    });
    testing::TempDir dir;
    testing::WriteFile(dir / "other.txt", "copied by xclip");
    // xclip keeps serving the text in the foreground until it is stopped.
    ChildProcess other = ChildProcess::Start(
        ProcessOptions{{"xclip", "-selection", "clipboard", "-quiet", "-i", (dir / "other.txt").string()}},
        ChildProcess::Pipes{false, false, false});
    // The scheduled clear must find the selection already taken, or it would still be clearing the
    // secret and report true.
    ASSERT_TRUE(PumpUntil([&] { return lostOwnership; }));

    ASSERT_TRUE(PumpUntil([&] { return !finished_.empty(); }));
    EXPECT_EQ(finished_, std::vector<bool>{false});
    EXPECT_EQ(Xclip({"-o"}).output, "copied by xclip");
    // xclip has to live until the read above is done, because it serves the text itself.
    other.Kill();
}

}  // namespace
}  // namespace vantle
