// The windowed dialog service, installed by the shell window with itself as the main window. A secondary
// window that takes over the user's attention makes itself the owner for a while, so that dialogs open over
// the window the user is looking at. The pickers and the launcher that opens folders sit behind seams that
// tests replace.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <memory>

#include "ui/shell/dialogs.h"
#include "ui/shell/file_pickers.h"

class QQmlEngine;
class QQuickWindow;

namespace vantle {

class DialogService final : public QObject, public IDialogService {
    Q_OBJECT

public:
    // Opens a local file URL in the desktop's file manager (or a web address in its browser); false when nothing
    // could open it.
    using Launcher = std::function<bool(const QUrl& url)>;

    static constexpr int MaximumWidth = 560;

    // The engine builds the small dialogs and the pickers; without one the main window's engine is used, or
    // one of the service's own.
    explicit DialogService(QWindow* mainWindow, QQmlEngine* engine = nullptr, QObject* parent = nullptr);
    ~DialogService() override;

    QWindow* MainWindow() const { return mainWindow_; }
    // The active owner while it is visible, else the main window.
    QWindow* Owner() const;
    // The owner becomes the window; the main window (or null) gives ownership back.
    void UseOwner(QWindow* window);

    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    void SetPickers(std::shared_ptr<IFilePickers> pickers) { pickers_ = std::move(pickers); }

    // "Name (*.a *.b)" per filter, in order; nothing for no filters.
    static QStringList NameFilters(const std::optional<QList<FileFilter>>& filters);

    QCoro::Task<QStringList> OpenFilesAsync(QString title, bool allowMultiple,
                                            std::optional<QList<FileFilter>> filters) override;
    QCoro::Task<std::optional<QString>> OpenFolderAsync(QString title) override;
    QCoro::Task<std::optional<QString>> SaveFileAsync(QString title, QString suggestedName,
                                                      std::optional<QList<FileFilter>> filters) override;
    QCoro::Task<bool> ConfirmAsync(QString title, QString message, QString confirmText,
                                   QString cancelText) override;
    QCoro::Task<DialogChoice> ChooseAsync(QString title, QString message, QString primaryText,
                                          QString secondaryText, QString cancelText) override;
    QCoro::Task<> RevealFileInSystemAsync(QString path) override;
    QCoro::Task<std::optional<QString>> PromptAsync(QString title, QString message,
                                                    QString initialValue) override;
    QCoro::Task<std::optional<QString>> PromptPasswordAsync(QString title, QString message) override;
    QCoro::Task<> CopyTextAsync(QString text, bool secret) override;
    QCoro::Task<std::optional<QString>> GetClipboardTextAsync() override;
    QCoro::Task<> ClearClipboardAsync() override;
    QCoro::Task<> OpenFolderInSystemAsync(QString path) override;
    QCoro::Task<> OpenWebAddressAsync(QUrl address) override;
    QCoro::Task<> ShowDialogAsync(QWindow* dialog) override;

    // The MIME type and value that ask clipboard histories and managers to skip a secret.
    static constexpr const char* PasswordHintType = "x-kde-passwordManagerHint";
    static constexpr const char* PasswordHintValue = "secret";

signals:
    // A small dialog has been shown over its owner (for the views and tests that drive it).
    void DialogOpened(QQuickWindow* dialog);

private:
    enum class Outcome { None = 0, Primary = 1, Secondary = 2, Cancel = 3 };
    struct Answer {
        Outcome outcome = Outcome::None;
        QString text;
    };
    struct Request {
        QString title, message, primaryText, secondaryText, cancelText, initialValue;
        bool hasSecondary = false;
        bool hasTextBox = false;
        bool masked = false;
    };

    QCoro::Task<Answer> RunSmallDialogAsync(Request request);
    QCoro::Task<> ShowModallyAsync(QWindow* window);
    QQmlEngine& Engine();
    IFilePickers& Pickers();

    QPointer<QWindow> mainWindow_;
    QPointer<QWindow> activeOwner_;
    QPointer<QQmlEngine> engine_;
    std::unique_ptr<QQmlEngine> ownEngine_;
    std::shared_ptr<IFilePickers> pickers_;
    Launcher launcher_;
};

}  // namespace vantle
