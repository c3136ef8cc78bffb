// A dialog service without windows for tests of what callers ask of it: the pickers and confirmations answer
// what the test scripted, and the clipboard, the folders opened and the web addresses are kept in fields.
#pragma once

#include <deque>
#include <functional>

#include "ui/shell/dialogs.h"

namespace vantle::testing {

class FakeDialogService : public IDialogService {
public:
    // Scripted answers.
    QStringList filesToOpen;
    std::optional<QString> folderToChoose;
    std::optional<QString> fileToSave;
    bool confirms = false;
    // Answers of the three-way question in order; none left answers Cancel.
    std::deque<DialogChoice> choices;
    // Runs while the save picker is open, before it answers (a test moves or closes tabs there).
    std::function<void()> whileSaving;

    // What was asked.
    QString lastTitle;
    QString lastMessage;
    QString lastSuggestedName;
    std::optional<QList<FileFilter>> lastFilters;
    int confirmations = 0;
    QStringList choiceMessages;
    int savePickers = 0;
    QStringList openedFolders;
    QList<QUrl> webAddresses;

    std::optional<QString> clipboard;
    bool lastCopyWasSecret = false;
    bool clipboardAvailable = true;

    QCoro::Task<QStringList> OpenFilesAsync(QString title, bool, std::optional<QList<FileFilter>> filters) override {
        lastTitle = title;
        lastFilters = filters;
        co_return QStringList(filesToOpen);
    }
    QCoro::Task<std::optional<QString>> OpenFolderAsync(QString title) override {
        lastTitle = title;
        co_return std::optional<QString>(folderToChoose);
    }
    QCoro::Task<std::optional<QString>> SaveFileAsync(QString title, QString suggestedName,
                                                      std::optional<QList<FileFilter>> filters) override {
        lastTitle = title;
        lastSuggestedName = suggestedName;
        lastFilters = filters;
        ++savePickers;
        if (whileSaving) whileSaving();
        co_return std::optional<QString>(fileToSave);
    }
    QCoro::Task<bool> ConfirmAsync(QString title, QString message, QString, QString) override {
        lastTitle = title;
        lastMessage = message;
        ++confirmations;
        co_return confirms;
    }
    QCoro::Task<DialogChoice> ChooseAsync(QString title, QString message, QString, QString, QString) override {
        lastTitle = title;
        choiceMessages.append(message);
        DialogChoice answer = DialogChoice::Cancel;
        if (!choices.empty()) {
            answer = choices.front();
            choices.pop_front();
        }
        co_return answer;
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
    QCoro::Task<> OpenFolderInSystemAsync(QString path) override {
        openedFolders.append(path);
        co_return;
    }
    QCoro::Task<> OpenWebAddressAsync(QUrl address) override {
        webAddresses.append(address);
        co_return;
    }
    QCoro::Task<> ShowDialogAsync(QWindow*) override { co_return; }
};

}  // namespace vantle::testing
