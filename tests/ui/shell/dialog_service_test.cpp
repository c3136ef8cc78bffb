#include "ui/shell/dialog_service.h"
#include "ui/shell/null_dialog_service.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>
#include <functional>

#include "common/errors.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/support/qml_test.h"

Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle {
namespace {

namespace fs = std::filesystem;
using Action = std::function<void(QQuickWindow*)>;

void Press(QQuickWindow* window, Qt::Key key) {
    QTest::keyClick(window, key);
}

void Type(QQuickWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// Everything a QML item shows as text: the shown form of an input (masked or not), else its text.
QStringList ShownTexts(QQuickItem* item) {
    QStringList texts;
    const QVariant shown = item->property("displayText");
    const QVariant text = item->property("text");
    if (shown.isValid())
        texts.append(shown.toString());
    else if (text.isValid())
        texts.append(text.toString());
    for (QQuickItem* child : item->childItems()) texts += ShownTexts(child);
    return texts;
}

class RecordingPickers : public IFilePickers {
public:
    QList<QUrl> answer;
    QStringList filtersSeen;
    QWindow* ownerSeen = nullptr;
    QCoro::Task<QList<QUrl>> OpenFilesAsync(QWindow* owner, QString, bool, QStringList nameFilters) override {
        ownerSeen = owner;
        filtersSeen = nameFilters;
        co_return QList<QUrl>(answer);  // a copy: QCoro moves from an lvalue given to co_return
    }
    QCoro::Task<QList<QUrl>> OpenFolderAsync(QWindow* owner, QString) override {
        ownerSeen = owner;
        co_return QList<QUrl>(answer);
    }
    QCoro::Task<std::optional<QUrl>> SaveFileAsync(QWindow* owner, QString, QString,
                                                   QStringList nameFilters) override {
        ownerSeen = owner;
        filtersSeen = nameFilters;
        if (answer.isEmpty()) co_return std::nullopt;
        co_return QUrl(answer.first());
    }
};

class DialogServiceTest : public testing::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        if (IsSkipped()) return;
        main_.resize(900, 700);
        main_.show();
        service_ = std::make_unique<DialogService>(&main_, &Engine());
        service_->SetPickers(pickers_);
        service_->SetLauncher([this](const QUrl& url) {
            launched_.append(url);
            return true;
        });
        QObject::connect(service_.get(), &DialogService::DialogOpened, [this](QQuickWindow* dialog) {
            // The test acts once the dialog is up and has the keyboard.
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    dialog->requestActivate();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                    if (action_) action_(dialog);
                },
                Qt::QueuedConnection);
        });
    }
    void TearDown() override {
        service_.reset();
        QmlTest::TearDown();
    }

    template <typename T>
    T Run(QCoro::Task<T> task, Action action) {
        action_ = std::move(action);
        return WaitFor(std::move(task));
    }

    QQuickWindow main_;
    std::shared_ptr<RecordingPickers> pickers_ = std::make_shared<RecordingPickers>();
    std::unique_ptr<DialogService> service_;
    QList<QUrl> launched_;
    Action action_;
    vantle::testing::TempDir dir_;
};

const Action kEnter = [](QQuickWindow* w) { Press(w, Qt::Key_Return); };
const Action kEscape = [](QQuickWindow* w) { Press(w, Qt::Key_Escape); };
const Action kCloseControl = [](QQuickWindow* w) { w->close(); };

TEST_F(DialogServiceTest, ConfirmAndChooseReportTheButtonThatEndedThem) {
    struct Case {
        const char* name;
        Action action;
        bool confirmed;
        DialogChoice choice;
    };
    const Case cases[] = {
        {"Enter", kEnter, true, DialogChoice::Primary},
        {"Escape", kEscape, false, DialogChoice::Cancel},
        {"close control", kCloseControl, false, DialogChoice::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(service_->ConfirmAsync("Delete", "Delete the file?", "Delete", "Keep"), c.action),
                  c.confirmed);
        EXPECT_EQ(Run(service_->ChooseAsync("Close", "Save changes?", "Save", "Discard", "Cancel"), c.action),
                  c.choice);
    }
    const Action clickSecondary = [](QQuickWindow* w) {
        auto* button = w->findChild<QQuickItem*>("secondaryButton");
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
    };
    EXPECT_EQ(
        Run(service_->ChooseAsync("Close", "Save changes?", "Save", "Discard", "Cancel"), clickSecondary),
        DialogChoice::Secondary);
    // A confirmation has no secondary button.
    Run(service_->ConfirmAsync("t", "m", "Yes", "No"), [](QQuickWindow* w) {
        EXPECT_FALSE(w->findChild<QQuickItem*>("secondaryButton")->isVisible());
        w->close();
    });
}

TEST_F(DialogServiceTest, PromptsTellAnEmptyAnswerFromACancelledOne) {
    struct Case {
        const char* name;
        bool password;
        const char* initial;
        Action action;
        std::optional<QString> expected;
    };
    const Action typeAndEnter = [](QQuickWindow* w) {
        Type(w, "typed text");
        Press(w, Qt::Key_Return);
    };
    const Case cases[] = {
        {"prompt: Enter keeps the initial value", false, "draft", kEnter, QString("draft")},
        {"prompt: typed then Enter", false, "", typeAndEnter, QString("typed text")},
        {"prompt: Enter on an empty box", false, "", kEnter, std::nullopt},
        {"prompt: Escape", false, "draft", kEscape, std::nullopt},
        {"prompt: close control", false, "draft", kCloseControl, std::nullopt},
        {"password: typed then Enter", true, "", typeAndEnter, QString("typed text")},
        {"password: Enter on an empty box", true, "", kEnter, QString("")},
        {"password: Escape", true, "", kEscape, std::nullopt},
        {"password: close control", true, "", kCloseControl, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> answer =
            c.password ? Run(service_->PromptPasswordAsync("Password", "Enter the password"), c.action)
                       : Run(service_->PromptAsync("Name", "Enter a name", c.initial), c.action);
        EXPECT_EQ(answer, c.expected);
        if (c.password && answer) {
            EXPECT_FALSE(answer->isNull());
        }
    }
}

TEST_F(DialogServiceTest, AMaskedBoxShowsItsTextNowhere) {
    const auto answer =
        Run(service_->PromptPasswordAsync("Document password", "Enter the password"), [](QQuickWindow* w) {
            Type(w, "hunter2");
            auto* box = w->findChild<QQuickItem*>("textBox");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->property("displayText").toString(), QString(7, QChar(0x25CF)));
            EXPECT_EQ(QQmlProperty(box, "Accessible.name", qmlContext(box)).read().toString(),
                      "Document password");
            EXPECT_TRUE(box->hasActiveFocus());
            for (const QString& shown : ShownTexts(w->contentItem()))
                EXPECT_FALSE(shown.contains("hunter2")) << shown.toStdString();
            Press(w, Qt::Key_Return);
        });
    EXPECT_EQ(answer, QString("hunter2"));
}

TEST_F(DialogServiceTest, ALongMessageWrapsAndTheDialogStaysNarrow) {
    const QString message = QString("A rather long sentence that goes on. ").repeated(60);
    Run(service_->ConfirmAsync("Long", message, "OK", "Cancel"), [](QQuickWindow* w) {
        auto* label = w->findChild<QQuickItem*>("message");
        ASSERT_NE(label, nullptr);
        EXPECT_LE(w->width(), DialogService::MaximumWidth);
        EXPECT_LE(label->width(), 500);
        EXPECT_GT(label->property("lineCount").toInt(), 3);
        EXPECT_EQ(w->minimumWidth(), w->maximumWidth());  // not resizable
        EXPECT_EQ(w->minimumHeight(), w->maximumHeight());
        w->close();
    });
}

TEST_F(DialogServiceTest, DialogsOpenOverTheVisibleOwnerOnly) {
    QQuickWindow secondary;
    secondary.setPosition(1000, 100);
    secondary.resize(400, 300);
    secondary.show();
    service_->UseOwner(&secondary);
    EXPECT_EQ(service_->Owner(), &secondary);
    QWindow* parent = nullptr;
    const Action seeOwner = [&](QQuickWindow* w) {
        parent = w->transientParent();
        EXPECT_EQ(w->modality(), Qt::WindowModal);
        EXPECT_EQ(w->x() + w->width() / 2, parent->x() + parent->width() / 2);
        w->close();
    };
    Run(service_->ConfirmAsync("t", "m", "OK", "Cancel"), seeOwner);
    EXPECT_EQ(parent, &secondary);

    // A hidden owner is passed over without being forgotten.
    secondary.hide();
    EXPECT_EQ(service_->Owner(), &main_);
    Run(service_->ConfirmAsync("t", "m", "OK", "Cancel"), seeOwner);
    EXPECT_EQ(parent, &main_);
    secondary.show();
    EXPECT_EQ(service_->Owner(), &secondary);
    service_->UseOwner(&main_);
    EXPECT_EQ(service_->Owner(), &main_);
}

TEST_F(DialogServiceTest, PickersKeepOnlyLocalPathsInOrder) {
    pickers_->answer = {QUrl::fromLocalFile("/docs/a b.pdf"), QUrl("https://example.org/remote.pdf"),
                        QUrl::fromLocalFile("/docs/line\nbreak.pdf"), QUrl("sftp://host/c.pdf")};
    const QList<FileFilter> filters{{"PDF", {"*.pdf", "*.PDF"}}, {"", {"*.png"}}};
    EXPECT_EQ(WaitFor(service_->OpenFilesAsync("Open", true, filters)),
              (QStringList{"/docs/a b.pdf", "/docs/line\nbreak.pdf"}));
    EXPECT_EQ(pickers_->filtersSeen, (QStringList{"PDF (*.pdf *.PDF)", " (*.png)"}));
    EXPECT_EQ(pickers_->ownerSeen, &main_);
    WaitFor(service_->OpenFilesAsync("Open", false, std::nullopt));
    EXPECT_TRUE(pickers_->filtersSeen.isEmpty());

    EXPECT_EQ(WaitFor(service_->SaveFileAsync("Save", "a.pdf", filters)), QString("/docs/a b.pdf"));
    EXPECT_EQ(WaitFor(service_->OpenFolderAsync("Folder")), QString("/docs/a b.pdf"));
    pickers_->answer = {QUrl("https://example.org/")};
    EXPECT_EQ(WaitFor(service_->OpenFolderAsync("Folder")), std::nullopt);
    EXPECT_EQ(WaitFor(service_->SaveFileAsync("Save", "a.pdf", std::nullopt)), std::nullopt);
    pickers_->answer = {};
    EXPECT_EQ(WaitFor(service_->OpenFolderAsync("Folder")), std::nullopt);
}

TEST_F(DialogServiceTest, FoldersReachTheLauncherOnlyAsFileUrls) {
    const fs::path odd = dir_ / "-leading dash\nand line";
    fs::create_directories(odd);
    WaitFor(service_->RevealFileInSystemAsync(QString::fromStdString((odd / "file.pdf").string())));
    const fs::path missing = dir_ / "new folder" / "-x";
    WaitFor(service_->OpenFolderInSystemAsync(QString::fromStdString(missing.string())));
    EXPECT_TRUE(fs::is_directory(missing));

    ASSERT_EQ(launched_.size(), 2);
    EXPECT_EQ(launched_[0].scheme(), "file");
    EXPECT_EQ(launched_[0].toLocalFile().toStdString(), odd.string());
    EXPECT_EQ(launched_[1].toLocalFile().toStdString(), missing.string());

    // A folder that is gone, or no folder part at all, opens nothing.
    fs::remove_all(odd);
    WaitFor(service_->RevealFileInSystemAsync(QString::fromStdString((odd / "file.pdf").string())));
    WaitFor(service_->RevealFileInSystemAsync("file.pdf"));
    EXPECT_EQ(launched_.size(), 2);
}

TEST_F(DialogServiceTest, OnlyWebPagesReachTheLauncherAsWebAddresses) {
    WaitFor(service_->OpenWebAddressAsync(QUrl("https://folvary.app")));
    WaitFor(service_->OpenWebAddressAsync(QUrl("HTTP://example.com/docs")));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.com", "https://",
                                "ftp://example.com/x", "not a url"})
        WaitFor(service_->OpenWebAddressAsync(QUrl(refused)));
    EXPECT_EQ(launched_, (QList<QUrl>{QUrl("https://folvary.app"), QUrl("HTTP://example.com/docs")}));
    // The inert service of a context without a window opens nothing and does not fail.
    WaitFor(NullDialogService::Instance()->OpenWebAddressAsync(QUrl("https://folvary.app")));
}

TEST_F(DialogServiceTest, ASecretOnTheClipboardCarriesTheHistoryHint) {
    WaitFor(service_->CopyTextAsync("hunter2", true));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "hunter2");
    EXPECT_EQ(data->data(DialogService::PasswordHintType), QByteArray("secret"));
    EXPECT_EQ(WaitFor(service_->GetClipboardTextAsync()), QString("hunter2"));

    WaitFor(service_->CopyTextAsync("plain", false));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(DialogService::PasswordHintType));
    WaitFor(service_->ClearClipboardAsync());
    EXPECT_EQ(WaitFor(service_->GetClipboardTextAsync()), std::nullopt);
}

TEST_F(DialogServiceTest, ShowDialogWaitsForTheWindowToClose) {
    try {
        WaitFor(service_->ShowDialogAsync(nullptr));
        FAIL() << "no failure";
    } catch (const ArgumentNullException& failure) {
        EXPECT_EQ(failure.ParamName(), "dialog");
    }
    QQuickWindow dialog;
    bool done = false;
    auto task = [](DialogService& service, QWindow* window, bool& done) -> QCoro::Task<> {
        auto showing = service.ShowDialogAsync(window);
        co_await showing;
        done = true;
    }(*service_, &dialog, done);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.transientParent(), &main_);
    EXPECT_FALSE(done);
    dialog.close();
    EXPECT_TRUE(testing::PumpUntil([&] { return done; }));
}

}  // namespace
}  // namespace vantle

namespace vantle {
namespace {

class QmlFilePickersTest : public testing::QmlTest {};

TEST_F(QmlFilePickersTest, TheChoosersOpenOverTheOwnerWithTheirFilters) {
    QQuickWindow owner;
    owner.resize(800, 600);
    owner.show();
    auto pickers = std::make_shared<QmlFilePickers>(Engine());
    DialogService service(&owner, &Engine());
    service.SetPickers(pickers);

    // The user cancels every chooser.
    std::vector<std::pair<QString, QStringList>> opened;  // title, name filters
    QObject::connect(pickers.get(), &QmlFilePickers::PickerOpened, [&](QObject* picker) {
        EXPECT_EQ(picker->property("parentWindow").value<QWindow*>(), &owner);
        opened.emplace_back(picker->property("title").toString(),
                            picker->property("nameFilters").toStringList());
        QMetaObject::invokeMethod(picker, "reject", Qt::QueuedConnection);
    });
    const QList<FileFilter> filters{{"PDF", {"*.pdf"}}};
    EXPECT_TRUE(WaitFor(service.OpenFilesAsync("Open", true, filters)).isEmpty());
    EXPECT_EQ(WaitFor(service.SaveFileAsync("Save", "copy.pdf", filters)), std::nullopt);
    // Qt's own chooser, used where the desktop has no native one, cannot propose a name that does not exist
    // yet and says so; the native choosers take it.
    ClearWarnings();
    EXPECT_EQ(WaitFor(service.OpenFolderAsync("Folder")), std::nullopt);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], std::make_pair(QString("Open"), QStringList{"PDF (*.pdf)"}));
    EXPECT_EQ(opened[1].first, "Save");
    EXPECT_EQ(opened[2].first, "Folder");
}

}  // namespace
}  // namespace vantle
