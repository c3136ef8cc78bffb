// The model of the protect dialog: a password to open, a permissions password (each typed twice), the
// printing choice and five permissions. The reader makes it, shows the dialog and, when Accepted, asks for
// the destination and hands Protection to the worker's protect operation. Passwords are kept exactly as typed
// (no trimming) and are never logged.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>

#include "engine/operations/pdf_security.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

class ProtectViewModel : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The protect dialog's model comes from the reader.")
    Q_PROPERTY(QString openPassword READ OpenPassword WRITE SetOpenPassword NOTIFY openPasswordChanged)
    Q_PROPERTY(QString openConfirm READ OpenConfirm WRITE SetOpenConfirm NOTIFY openConfirmChanged)
    Q_PROPERTY(QString permissionsPassword READ PermissionsPassword WRITE SetPermissionsPassword NOTIFY
                   permissionsPasswordChanged)
    Q_PROPERTY(QString permissionsConfirm READ PermissionsConfirm WRITE SetPermissionsConfirm NOTIFY
                   permissionsConfirmChanged)
    Q_PROPERTY(int printIndex READ PrintIndex WRITE SetPrintIndex NOTIFY printIndexChanged)
    Q_PROPERTY(bool allowCopy READ AllowCopy WRITE SetAllowCopy NOTIFY allowCopyChanged)
    Q_PROPERTY(bool allowEdit READ AllowEdit WRITE SetAllowEdit NOTIFY allowEditChanged)
    Q_PROPERTY(bool allowComments READ AllowComments WRITE SetAllowComments NOTIFY allowCommentsChanged)
    Q_PROPERTY(bool allowForms READ AllowForms WRITE SetAllowForms NOTIFY allowFormsChanged)
    Q_PROPERTY(bool allowAssemble READ AllowAssemble WRITE SetAllowAssemble NOTIFY allowAssembleChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::Command* protectCommand READ ProtectCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    explicit ProtectViewModel(QObject* parent = nullptr);

    const QString& OpenPassword() const { return openPassword_; }
    void SetOpenPassword(const QString& value);
    const QString& OpenConfirm() const { return openConfirm_; }
    void SetOpenConfirm(const QString& value);
    const QString& PermissionsPassword() const { return permissionsPassword_; }
    void SetPermissionsPassword(const QString& value);
    const QString& PermissionsConfirm() const { return permissionsConfirm_; }
    void SetPermissionsConfirm(const QString& value);
    // 0 allowed, 1 low resolution only, 2 not allowed.
    int PrintIndex() const { return printIndex_; }
    void SetPrintIndex(int value);
    bool AllowCopy() const { return allowCopy_; }
    void SetAllowCopy(bool value);
    bool AllowEdit() const { return allowEdit_; }
    void SetAllowEdit(bool value);
    bool AllowComments() const { return allowComments_; }
    void SetAllowComments(bool value);
    bool AllowForms() const { return allowForms_; }
    void SetAllowForms(bool value);
    bool AllowAssemble() const { return allowAssemble_; }
    void SetAllowAssemble(bool value);

    // The first problem of the input in the interface language; "" when there is none.
    QString Problem() const;
    bool HasProblem() const { return !Problem().isEmpty(); }
    // A new record on every read.
    pdfengine::PdfProtection Protection() const;
    // Set by the protect command; never announced.
    bool Accepted() const { return accepted_; }

    Command* ProtectCommand();
    Command* CancelCommand();

signals:
    void openPasswordChanged();
    void openConfirmChanged();
    void permissionsPasswordChanged();
    void permissionsConfirmChanged();
    void printIndexChanged();
    void allowCopyChanged();
    void allowEditChanged();
    void allowCommentsChanged();
    void allowFormsChanged();
    void allowAssembleChanged();
    void problemChanged();
    void hasProblemChanged();

private:
    // Stores the value when it differs (exactly), then announces it, Problem and HasProblem, and lets the
    // protect command re-evaluate.
    template <typename T>
    void Set(T& field, const T& value, void (ProtectViewModel::*changed)());

    QString openPassword_ = QStringLiteral("");
    QString openConfirm_ = QStringLiteral("");
    QString permissionsPassword_ = QStringLiteral("");
    QString permissionsConfirm_ = QStringLiteral("");
    int printIndex_ = 0;
    bool allowCopy_ = true;
    bool allowEdit_ = true;
    bool allowComments_ = true;
    bool allowForms_ = true;
    bool allowAssemble_ = true;
    bool accepted_ = false;

    Command* protectCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
