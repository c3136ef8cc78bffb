// A dialog service whose clipboard is a field, for tests of what callers do with the clipboard.
#pragma once

#include "ui/shell/dialogs.h"

namespace vantle::testing {

class FakeDialogService : public IDialogService {
public:
    std::optional<QString> clipboard;
    bool lastCopyWasSecret = false;
    bool clipboardAvailable = true;

    QCoro::Task<QStringList> OpenFilesAsync(QString, bool, std::optional<QList<FileFilter>>) override {
        co_return QStringList();
    }
    QCoro::Task<std::optional<QString>> OpenFolderAsync(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> SaveFileAsync(QString, QString,
                                                      std::optional<QList<FileFilter>>) override {
        co_return std::nullopt;
    }
    QCoro::Task<bool> ConfirmAsync(QString, QString, QString, QString) override { co_return false; }
    QCoro::Task<DialogChoice> ChooseAsync(QString, QString, QString, QString, QString) override {
        co_return DialogChoice::Cancel;
    }
    QCoro::Task<> RevealFileInSystemAsync(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> PromptAsync(QString, QString, QString) override {
        co_return std::nullopt;
    }
    QCoro::Task<> CopyTextAsync(QString text, bool secret) override {
        if (!clipboardAvailable) co_return;
        clipboard = text;
        lastCopyWasSecret = secret;
    }
    QCoro::Task<std::optional<QString>> GetClipboardTextAsync() override {
        co_return clipboardAvailable ? clipboard : std::nullopt;
    }
    QCoro::Task<> ClearClipboardAsync() override {
        if (clipboardAvailable) clipboard.reset();
        co_return;
    }
    QCoro::Task<> OpenFolderInSystemAsync(QString) override { co_return; }
    QCoro::Task<> ShowDialogAsync(QWindow*) override { co_return; }
};

}  // namespace vantle::testing
