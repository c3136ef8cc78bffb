// The reader page's tests: a real context over a temporary data root, a real shell model, the real worker
// behind one shared client, and a dialog service that answers password and page prompts from a script.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWindow>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle::testing {

class ReaderDialogs final : public vantle::testing::FakeDialogService {
public:
    // Answers of the masked prompt in order; none left means cancel.
    std::deque<std::optional<QString>> passwords;
    std::optional<QString> pageAnswer;
    // The messages of the masked prompts asked.
    QStringList passwordMessages;
    QStringList revealed;

    QCoro::Task<std::optional<QString>> PromptPasswordAsync(QString title, QString message) override {
        lastTitle = title;
        passwordMessages.append(message);
        std::optional<QString> answer;
        if (!passwords.empty()) {
            answer = passwords.front();
            passwords.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> PromptAsync(QString title, QString message, QString) override {
        lastTitle = title;
        lastMessage = message;
        co_return std::optional<QString>(pageAnswer);
    }
    QCoro::Task<> RevealFileInSystemAsync(QString path) override {
        revealed.append(path);
        co_return;
    }

    // What a shown dialog window does: the script gets the window's model, and the dialog counts as closed
    // when the script ends. None: the dialog closes at once.
    std::function<QCoro::Task<>(QObject* model)> dialogScript;
    int dialogsShown = 0;
    QCoro::Task<> ShowDialogAsync(QWindow* dialog) override {
        ++dialogsShown;
        if (!dialogScript) co_return;
        QObject* model = dialog != nullptr ? dialog->property("viewModel").value<QObject*>() : nullptr;
        co_await dialogScript(model);
    }
};

class ReaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new primary reader whose start-up has run.
    std::unique_ptr<ReaderPageViewModel> StartReader();
    // Closes the reader's tabs and lets it go.
    void EndReader(std::unique_ptr<ReaderPageViewModel>& reader);
    // Copies a repository fixture into the test folder under the name.
    std::filesystem::path Copy(const std::string& fixture, const std::string& name);
    // A copy of the pdfTeX manual (15 pages) under the name.
    std::filesystem::path Manual(const std::string& name) { return Copy("debian/fontconfig-user.pdf", name); }
    // A copy protected by qpdf with AES-256 and the user password; extra arguments restrict it further.
    std::filesystem::path Protected(const std::string& name, const std::string& password,
                                    const std::vector<std::string>& restrictions = {});

    PdfTabViewModel* Open(ReaderPageViewModel& reader, const std::filesystem::path& path,
                          bool interactive = true);
    bool OpenFiles(ReaderPageViewModel& reader, const std::vector<std::filesystem::path>& paths);

    // The notifications of the shell with the severity, oldest first.
    std::vector<NotificationItem*> Notifications(NotificationSeverity severity);
    // One query's output through the sqlite3 tool.
    std::string Sql(const std::string& query);
    static std::vector<QString> Paths(const ReaderPageViewModel& reader);

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    std::shared_ptr<ReaderDialogs> dialogs_ = std::make_shared<ReaderDialogs>();
    std::unique_ptr<ShellViewModel> shell_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
};

}  // namespace vantle::pdfvantle::testing
