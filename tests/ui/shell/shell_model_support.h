// Pieces of the shell-model tests: a product module whose pages and commands each test chooses, pages that
// record what the shell asks them, a job kind whose progress the test sets and that ends when the test says
// so, toast timers the test fires, and the shell's English and French texts.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "localization/localizer.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_timer.h"
#include "ui/shell/vantle_context.h"

namespace vantle::testing {

// A page that writes "<id>.<operation>" into a shared journal and answers drops and close checks as told.
class JournalPage final : public PageViewModel {
public:
    JournalPage(QString id, std::vector<std::string>& journal,
                std::optional<QString> group = QStringLiteral("nav.workspace"))
        : PageViewModel(id, "page." + id, QStringLiteral("Icon.Home")), journal_(&journal) {
        SetNavigationGroupKey(std::move(group));
    }

    bool takesDrops = false;
    bool canClose = true;
    QStringList dropped;

    void OnActivated() override { Note("activated"); }
    void OnDeactivated() override { Note("deactivated"); }
    void OnLanguageChanged() override { Note("language"); }
    QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths) override {
        Note("drop");
        if (takesDrops) dropped = paths;
        co_return takesDrops;
    }
    QCoro::Task<bool> CanCloseAsync() override {
        Note("close");
        co_return canClose;
    }

private:
    void Note(const char* what) { journal_->push_back(Id().toStdString() + "." + what); }
    std::vector<std::string>* journal_;
};

// Kind "test.progress": reports the progress given as its payload ("0.2") and runs until released or
// cancelled. Kind "test.fail": fails with the payload as its message. Kind "test.done": completes at once.
class ProgressHandler : public IJobHandler {
public:
    explicit ProgressHandler(std::string kind) : kind_(std::move(kind)) {}
    std::string Kind() const override { return kind_; }
    bool SupportsPause() const override { return false; }
    void Execute(JobContext& context) override {
        if (kind_ == "test.fail") throw std::runtime_error(context.PayloadJson());
        if (kind_ == "test.done") return;
        context.ReportProgress(std::stod(context.PayloadJson()));
        std::unique_lock lock(mutex_);
        cv_.wait(lock, context.CancellationToken(), [this] { return released_; });
        context.ThrowIfCancellationRequested();
    }
    void ReleaseAll() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    std::string kind_;
    std::mutex mutex_;
    std::condition_variable_any cv_;
    bool released_ = false;
};

// Kind "test.step": works through as many steps as its payload says ("3"), one step each time the test allows
// one; before every step it stops at the pause point, and after it logs "step <n>" and reports the progress
// with "Step <n> of <count>". It supports pausing and ends when cancelled.
class StepHandler : public IJobHandler {
public:
    std::string Kind() const override { return "test.step"; }
    bool SupportsPause() const override { return true; }
    void Execute(JobContext& context) override {
        const int count = std::stoi(context.PayloadJson());
        for (int step = 1; step <= count; ++step) {
            context.WaitIfPaused();
            context.ThrowIfCancellationRequested();
            {
                std::unique_lock lock(mutex_);
                if (!cv_.wait(lock, context.CancellationToken(), [this] { return permits_ > 0; }))
                    context.ThrowIfCancellationRequested();
                --permits_;
            }
            context.Log("step " + std::to_string(step));
            context.ReportProgress(static_cast<double>(step) / count,
                                   "Step " + std::to_string(step) + " of " + std::to_string(count));
        }
    }
    // Lets the running jobs take that many more steps between them.
    void Allow(int steps = 1) {
        {
            std::lock_guard lock(mutex_);
            permits_ += steps;
        }
        cv_.notify_all();
    }
    void AllowAll() { Allow(1 << 28); }

private:
    std::mutex mutex_;
    std::condition_variable_any cv_;
    int permits_ = 0;
};

class ShellTestModule : public TestModule {
public:
    std::function<std::vector<std::unique_ptr<PageViewModel>>()> pages;
    std::function<std::vector<std::unique_ptr<ShellCommand>>()> commands;
    std::shared_ptr<ProgressHandler> progress = std::make_shared<ProgressHandler>("test.progress");
    std::shared_ptr<ProgressHandler> failing = std::make_shared<ProgressHandler>("test.fail");
    std::shared_ptr<ProgressHandler> done = std::make_shared<ProgressHandler>("test.done");
    std::shared_ptr<StepHandler> step = std::make_shared<StepHandler>();
    std::string iconKey;
    std::string taglineKey;
    std::string defaultFileType;
    std::optional<std::string> website;
    ProductVersion version{1, 2, 3};

    const ProductInfo& Product() const override {
        product_ = TestModule::Product();
        product_.IconResourceKey = iconKey;
        product_.TaglineKey = taglineKey;
        product_.DefaultFileType = defaultFileType;
        product_.Website = website;
        product_.Version = version;
        return product_;
    }
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override {
        return {progress, failing, done, step};
    }
    std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext&) override {
        return pages ? pages() : std::vector<std::unique_ptr<PageViewModel>>{};
    }
    std::vector<std::unique_ptr<ShellCommand>> CreateCommands(VantleContext&) override {
        return commands ? commands() : std::vector<std::unique_ptr<ShellCommand>>{};
    }

private:
    mutable ProductInfo product_;
};

// Toast timers that fire only when the test says so.
class ManualTimers final : public IUiTimerFactory {
public:
    struct Pending {
        std::chrono::milliseconds delay;
        QPointer<QObject> owner;
        std::function<void()> action;
    };
    void StartOneShot(std::chrono::milliseconds delay, QObject* owner,
                      std::function<void()> action) override {
        pending.push_back({delay, owner, std::move(action)});
    }
    void FireAll() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& timer : due)
            if (timer.owner) timer.action();
    }
    std::vector<Pending> pending;
};

// The shell's texts with the English values, and a few French ones, added to the current localizer.
void AddShellTexts();

// A context over a temporary data root with the test module; the shell is built by each test.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Saves settings changed by the function before the shell exists.
    void ChangeSettings(const std::function<void(AppSettings&)>& change);
    ShellViewModel& Shell();
    std::filesystem::path LogFile() const;

    TempDir dir_;
    std::shared_ptr<ShellTestModule> module_ = std::make_shared<ShellTestModule>();
    std::unique_ptr<VantleContext> context_;
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::unique_ptr<ShellViewModel> shell_;
    std::vector<std::string> journal_;
};

}  // namespace vantle::testing
