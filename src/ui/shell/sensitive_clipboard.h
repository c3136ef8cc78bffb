// Copies text to the clipboard and, for a secret (a key, a password, decrypted text), takes it off again
// after the delay the user chose, but only while the clipboard still holds exactly that text and no newer
// secret was copied through this instance: something the user copied later is never destroyed. A secret also
// carries the hint that clipboard histories skip. The host calls ClearIfOwnedAsync at exit, so that an owned
// secret does not outlive the program. UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "ui/shell/dialogs.h"

namespace vantle {

class SensitiveClipboard final : public QObject {
    Q_OBJECT

public:
    // The delay source is read at each copy, in whole seconds; 0 or less keeps the secret.
    SensitiveClipboard(std::shared_ptr<IDialogService> dialogs, std::function<int()> clearDelaySeconds,
                       QObject* parent = nullptr);

    int ClearAfterSeconds() const { return clearDelaySeconds_ ? clearDelaySeconds_() : 0; }
    bool IsHoldingSecret() const { return owned_.has_value(); }
    int Generation() const { return generation_; }

    // A null text is an ArgumentNullException naming "text".
    QCoro::Task<> CopyAsync(QString text, bool sensitive);

    // Clears the clipboard when this instance still owns a secret (of the given copy, when one is named) and
    // the clipboard still holds it; true when it cleared.
    QCoro::Task<bool> ClearIfOwnedAsync(std::optional<int> generation = std::nullopt);

signals:
    // After a scheduled clearing has run, whatever it found.
    void ScheduledClearFinished(bool cleared);

private:
    std::shared_ptr<IDialogService> dialogs_;
    std::function<int()> clearDelaySeconds_;
    std::optional<QString> owned_;
    int generation_ = 0;
};

}  // namespace vantle
