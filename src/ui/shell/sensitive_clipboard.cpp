/*
 * Copies text through the dialog service and remembers a sensitive one in owned_, so that it can
 * be removed later. Each sensitive copy gets a new generation number, which its timer hands to
 * ClearIfOwnedAsync.
 */
#include "ui/shell/sensitive_clipboard.h"

#include <QTimer>

#include "common/errors.h"

namespace vantle {

SensitiveClipboard::SensitiveClipboard(std::shared_ptr<IDialogService> dialogs,
                                       std::function<int()> clearDelaySeconds, QObject* parent)
    : QObject(parent), dialogs_(std::move(dialogs)), clearDelaySeconds_(std::move(clearDelaySeconds)) {
    if (!dialogs_) throw ArgumentNullException("dialogs");
}

QCoro::Task<> SensitiveClipboard::CopyAsync(QString text, bool sensitive) {
    if (text.isNull()) throw ArgumentNullException("text");
    // Every task is named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto copying = dialogs_->CopyTextAsync(text, sensitive);
    co_await copying;
    if (!sensitive) {
        // Ordinary text has replaced the secret on the clipboard, so nothing is left to clear.
        owned_.reset();
        co_return;
    }
    owned_ = text;
    // Ties the timer to this copy: if copy 2 follows before the timer of copy 1 fires, 1 no longer
    // matches 2 and that timer clears nothing.
    const int generation = ++generation_;
    const int delay = ClearAfterSeconds();
    if (delay <= 0) co_return;
    QTimer::singleShot(std::chrono::seconds(delay), this, [this, generation] {
        // The task runs on by itself; its end is announced for whoever waits for it.
        [](SensitiveClipboard* self, int generation) -> QCoro::Task<> {
            auto clearing = self->ClearIfOwnedAsync(generation);
            const bool cleared = co_await clearing;
            emit self->ScheduledClearFinished(cleared);
        }(this, generation);
    });
}

QCoro::Task<bool> SensitiveClipboard::ClearIfOwnedAsync(std::optional<int> generation) {
    if (!owned_) co_return false;
    if (generation && *generation != generation_) co_return false;
    // Ownership ends before the first wait, so a second call meanwhile returns false instead of
    // clearing twice.
    const QString released = *std::exchange(owned_, std::nullopt);
    auto reading = dialogs_->GetClipboardTextAsync();
    const std::optional<QString> current = co_await reading;
    if (!current || *current != released) co_return false;
    auto clearing = dialogs_->ClearClipboardAsync();
    co_await clearing;
    co_return true;
}

}  // namespace vantle
