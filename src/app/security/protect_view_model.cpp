/*
 * Turns what is typed and ticked in the dialog into a protection record and decides whether it may
 * be accepted. The setters funnel through Set, which stores a changed value and then announces
 * that Problem and HasProblem may have moved. Nothing about validity is cached: Problem works it
 * out from the current fields on each call, and the protect command asks it again both when
 * enabling and when executing. Accepting and cancelling both end in CloseRequested, so only
 * accepted_ tells them apart.
 */
#include "app/security/protect_view_model.h"

#include <algorithm>

#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfPrintPermission;
using pdfengine::PdfProtection;

ProtectViewModel::ProtectViewModel(QObject* parent) : DialogViewModel(parent) {}

template <typename T>
void ProtectViewModel::Set(T& field, const T& value, void (ProtectViewModel::*changed)()) {
    // Stopping on an equal value keeps a two-way binding from echoing the same change back and
    // forth.
    if (field == value) return;
    field = value;
    emit(this->*changed)();
    emit problemChanged();
    emit hasProblemChanged();
    // The command is null until ProtectCommand is first called, and setters may run before that.
    if (protectCommand_) protectCommand_->RaiseCanExecuteChanged();
}

void ProtectViewModel::SetOpenPassword(const QString& value) {
    Set(openPassword_, value, &ProtectViewModel::openPasswordChanged);
}
void ProtectViewModel::SetOpenConfirm(const QString& value) {
    Set(openConfirm_, value, &ProtectViewModel::openConfirmChanged);
}
void ProtectViewModel::SetPermissionsPassword(const QString& value) {
    Set(permissionsPassword_, value, &ProtectViewModel::permissionsPasswordChanged);
}
void ProtectViewModel::SetPermissionsConfirm(const QString& value) {
    Set(permissionsConfirm_, value, &ProtectViewModel::permissionsConfirmChanged);
}
void ProtectViewModel::SetPrintIndex(int value) {
    Set(printIndex_, value, &ProtectViewModel::printIndexChanged);
}
void ProtectViewModel::SetAllowCopy(bool value) {
    Set(allowCopy_, value, &ProtectViewModel::allowCopyChanged);
}
void ProtectViewModel::SetAllowEdit(bool value) {
    Set(allowEdit_, value, &ProtectViewModel::allowEditChanged);
}
void ProtectViewModel::SetAllowComments(bool value) {
    Set(allowComments_, value, &ProtectViewModel::allowCommentsChanged);
}
void ProtectViewModel::SetAllowForms(bool value) {
    Set(allowForms_, value, &ProtectViewModel::allowFormsChanged);
}
void ProtectViewModel::SetAllowAssemble(bool value) {
    Set(allowAssemble_, value, &ProtectViewModel::allowAssembleChanged);
}

// The order of the checks decides which message shows when several apply, since the first match
// returns.
QString ProtectViewModel::Problem() const {
    if (openPassword_.isEmpty() && permissionsPassword_.isEmpty()) return Text("pdf.protect.needPassword");
    if (openConfirm_ != openPassword_ || permissionsConfirm_ != permissionsPassword_)
        return Text("pdf.protect.mismatch");
    // Restrictions need a permissions password, so an open password alone passes only while
    // nothing is restricted.
    if (Protection().RestrictsAnything() && permissionsPassword_.isEmpty())
        return Text("pdf.protect.needOwner");
    if (!openPassword_.isEmpty() && openPassword_ == permissionsPassword_) return Text("pdf.protect.same");
    return QStringLiteral("");
}

PdfProtection ProtectViewModel::Protection() const {
    PdfProtection protection;
    protection.UserPassword = openPassword_.toStdString();
    protection.OwnerPassword = permissionsPassword_.toStdString();
    // The dialog's order runs opposite to the enum's: index 0 becomes 2, 1 stays 1, 2 becomes 0.
    // Clamping comes first, so an index of 7 gives 0 and -1 gives 2.
    protection.Print = static_cast<PdfPrintPermission>(2 - std::clamp(printIndex_, 0, 2));
    protection.AllowCopy = allowCopy_;
    protection.AllowEdit = allowEdit_;
    protection.AllowComments = allowComments_;
    protection.AllowForms = allowForms_;
    protection.AllowAssemble = allowAssemble_;
    return protection;
}

Command* ProtectViewModel::ProtectCommand() {
    if (!protectCommand_) {
        protectCommand_ = new Command(
            [this](const QVariant&) {
                if (HasProblem()) return;
                // Set before the signal, so a handler that runs during the emit already reads
                // Accepted as true.
                accepted_ = true;
                emit CloseRequested();
            },
            [this](const QVariant&) { return !HasProblem(); }, this);
    }
    return protectCommand_;
}

Command* ProtectViewModel::CancelCommand() {
    if (!cancelCommand_)
        cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
