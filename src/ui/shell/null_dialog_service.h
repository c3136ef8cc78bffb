// The dialog service in force until the shell window exists: it answers every request at once, as if the user
// had chosen nothing, and shows nothing.
#pragma once

#include <memory>

#include "ui/shell/dialogs.h"

namespace vantle {

class NullDialogService final : public IDialogService {
public:
    // The one shared instance.
    static const std::shared_ptr<NullDialogService>& Instance();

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
    QCoro::Task<> CopyTextAsync(QString text, bool secret) override;
    QCoro::Task<std::optional<QString>> GetClipboardTextAsync() override;
    QCoro::Task<> ClearClipboardAsync() override;
    QCoro::Task<> OpenFolderInSystemAsync(QString path) override;
    QCoro::Task<> ShowDialogAsync(QWindow* dialog) override;

private:
    NullDialogService() = default;
};

}  // namespace vantle
