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
    co_await dialogs_->CopyTextAsync(text, sensitive);
    if (!sensitive) {
        owned_.reset();
        co_return;
    }
    owned_ = text;
    const int generation = ++generation_;
    const int delay = ClearAfterSeconds();
    if (delay <= 0) co_return;
    QTimer::singleShot(std::chrono::seconds(delay), this, [this, generation] {
        // The task runs on by itself; its end is announced for whoever waits for it.
        [](SensitiveClipboard* self, int generation) -> QCoro::Task<> {
            const bool cleared = co_await self->ClearIfOwnedAsync(generation);
            emit self->ScheduledClearFinished(cleared);
        }(this, generation);
    });
}

QCoro::Task<bool> SensitiveClipboard::ClearIfOwnedAsync(std::optional<int> generation) {
    if (!owned_) co_return false;
    if (generation && *generation != generation_) co_return false;
    const QString released = *std::exchange(owned_, std::nullopt);
    const std::optional<QString> current = co_await dialogs_->GetClipboardTextAsync();
    if (!current || *current != released) co_return false;
    co_await dialogs_->ClearClipboardAsync();
    co_return true;
}

}  // namespace vantle
