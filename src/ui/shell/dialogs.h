// The one way pages and services talk to the user outside their own views, and to the desktop: pickers, small
// modal dialogs, the clipboard, the file manager, and modal dialog windows of their own. View models never
// touch windows; they call the context's Dialogs. Every operation runs on the UI thread.
#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWindow;

namespace vantle {

// One file type of a picker: the name shown ("PDF", "Images") and its glob patterns ("*.pdf").
struct FileFilter {
    QString Name;
    QStringList Patterns;

    bool operator==(const FileFilter&) const = default;
};

enum class DialogChoice { Primary = 0, Secondary = 1, Cancel = 2 };

class IDialogService {
public:
    virtual ~IDialogService() = default;

    // Local file paths in picker order; empty when nothing was chosen. No filters: all files are shown.
    virtual QCoro::Task<QStringList> OpenFilesAsync(QString title, bool allowMultiple,
                                                    std::optional<QList<FileFilter>> filters) = 0;
    virtual QCoro::Task<std::optional<QString>> OpenFolderAsync(QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> SaveFileAsync(QString title, QString suggestedName,
                                                              std::optional<QList<FileFilter>> filters) = 0;

    // True only when the confirm button was pressed.
    virtual QCoro::Task<bool> ConfirmAsync(QString title, QString message, QString confirmText,
                                           QString cancelText) = 0;
    virtual QCoro::Task<DialogChoice> ChooseAsync(QString title, QString message, QString primaryText,
                                                  QString secondaryText, QString cancelText) = 0;

    // Opens the folder of the file in the file manager when that folder exists.
    virtual QCoro::Task<> RevealFileInSystemAsync(QString path) = 0;

    // The entered text, or nothing when cancelled (or when OK was pressed on an empty box).
    virtual QCoro::Task<std::optional<QString>> PromptAsync(QString title, QString message,
                                                            QString initialValue) = 0;
    // A masked prompt: the entered text (empty when nothing was typed), or nothing when cancelled. Without a
    // masked prompt of its own a service falls back to the plain one.
    virtual QCoro::Task<std::optional<QString>> PromptPasswordAsync(QString title, QString message) {
        return PromptAsync(std::move(title), std::move(message), QString(""));
    }

    // Puts plain text on the clipboard. A secret also carries the hint that asks clipboard histories and
    // managers to skip it.
    virtual QCoro::Task<> CopyTextAsync(QString text, bool secret = false) = 0;
    // The plain text on the clipboard; nothing when there is none or no clipboard exists.
    virtual QCoro::Task<std::optional<QString>> GetClipboardTextAsync() = 0;
    virtual QCoro::Task<> ClearClipboardAsync() = 0;

    // Creates the folder (with missing parents) when needed and opens it in the file manager.
    virtual QCoro::Task<> OpenFolderInSystemAsync(QString path) = 0;

    // Opens a web address (http or https) in the desktop's browser through the main window's launcher. Nothing
    // without a main window; whether anything opened is not reported.
    virtual QCoro::Task<> OpenWebAddressAsync(QUrl /*address*/) { co_return; }

    // Shows the window modally over the current owner; completes when it closes. A null window is an
    // ArgumentNullException naming "dialog".
    virtual QCoro::Task<> ShowDialogAsync(QWindow* dialog) = 0;
};

}  // namespace vantle
