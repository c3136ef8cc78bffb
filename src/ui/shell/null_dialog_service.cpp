/*
 * Answers each dialog request without asking anyone, using the result that stands for no choice.
 * Every method is a coroutine that finishes without awaiting anything and ignores its arguments,
 * so callers can await it just like a real dialog service.
 */
#include "ui/shell/null_dialog_service.h"

namespace vantle {

// The constructor is private, so the object is created with new here, where std::make_shared could
// not reach it. The empty deleter keeps it alive even after the static pointer is destroyed.
const std::shared_ptr<NullDialogService>& NullDialogService::Instance() {
    // Never deleted: the context and late callers may hold it until the very end of the process.
    static const std::shared_ptr<NullDialogService> instance(new NullDialogService(),
                                                             [](NullDialogService*) {});
    return instance;
}

QCoro::Task<QStringList> NullDialogService::OpenFilesAsync(QString, bool, std::optional<QList<FileFilter>>) {
    co_return QStringList();
}

QCoro::Task<std::optional<QString>> NullDialogService::OpenFolderAsync(QString) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NullDialogService::SaveFileAsync(QString, QString,
                                                                     std::optional<QList<FileFilter>>) {
    co_return std::nullopt;
}

// False means not confirmed, so a guarded action does not go ahead.
QCoro::Task<bool> NullDialogService::ConfirmAsync(QString, QString, QString, QString) {
    co_return false;
}

QCoro::Task<DialogChoice> NullDialogService::ChooseAsync(QString, QString, QString, QString, QString) {
    co_return DialogChoice::Cancel;
}

QCoro::Task<> NullDialogService::RevealFileInSystemAsync(QString) {
    co_return;
}

QCoro::Task<std::optional<QString>> NullDialogService::PromptAsync(QString, QString, QString) {
    co_return std::nullopt;
}

QCoro::Task<> NullDialogService::CopyTextAsync(QString, bool) {
    co_return;
}

// Reports no text at all, which callers can tell from an empty string.
QCoro::Task<std::optional<QString>> NullDialogService::GetClipboardTextAsync() {
    co_return std::nullopt;
}

QCoro::Task<> NullDialogService::ClearClipboardAsync() {
    co_return;
}

QCoro::Task<> NullDialogService::OpenFolderInSystemAsync(QString) {
    co_return;
}

QCoro::Task<> NullDialogService::ShowDialogAsync(QWindow*) {
    co_return;
}

}  // namespace vantle
