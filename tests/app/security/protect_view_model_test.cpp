// The protect dialog's model without a window: the first problem of the input in its order, the record
// handed to the engine (passwords exactly as typed, the printing choice clamped), and the notices and
// command re-evaluation of every input.
#include "app/security/protect_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfPrintPermission;
using pdfengine::PdfProtection;
using testing::ProductTexts;

// The defaults describe an untouched dialog with no limits, so a case lists fields only up to the
// last one it changes. The order of the members matters, because the cases fill them by position.
struct Input {
    const char* open = "";
    const char* openConfirm = "";
    const char* owner = "";
    const char* ownerConfirm = "";
    int print = 0;
    bool copy = true;
};

// Sets only the printing and copying limits; the other permissions keep the model's own defaults.
// The model judges the input anew after each setter, so only the state after the last one counts
// for the caller.
void Fill(ProtectViewModel& vm, const Input& in) {
    vm.SetOpenPassword(QString::fromUtf8(in.open));
    vm.SetOpenConfirm(QString::fromUtf8(in.openConfirm));
    vm.SetPermissionsPassword(QString::fromUtf8(in.owner));
    vm.SetPermissionsConfirm(QString::fromUtf8(in.ownerConfirm));
    vm.SetPrintIndex(in.print);
    vm.SetAllowCopy(in.copy);
}

// Several cases break two rules at once to pin down which message wins. {"", "x"} has no password
// and also a repetition that does not match, and the missing password is reported. "open" against
// "opem" with limited printing is both a mismatch and a missing permissions password, and the
// mismatch is reported.
TEST(ProtectViewModel, ProblemsComeInTheirOrder) {
    ProductTexts texts("en");
    const char* need = "Enter a password to open or a permissions password.";
    const char* mismatch = "The repeated password does not match.";
    // Either limit alone raises this one: print index 1, or copying switched off, while the
    // permissions password is empty.
    const char* needOwner =
        "Limiting what others may do needs a permissions password (otherwise anyone could lift the limits).";
    // The two passwords are compared exactly, so "Same" and "same" count as different.
    const char* same = "Use a different permissions password than the password to open.";
    const std::pair<Input, const char*> cases[] = {
        {{}, need},
        {{"", "x"}, need},  // a repetition alone is still no password
        {{"open", "open"}, ""},
        {{"", "", "perm", "perm"}, ""},  // a permissions password without limits
        {{"open", "open", "", "", 1}, needOwner},
        {{"open", "open", "", "", 0, false}, needOwner},
        {{"open", "opem", "", "", 1},
         mismatch},  // the mismatch comes before the missing permissions password
        {{"", "", "perm", "perm "}, mismatch},
        {{"open", "open", "perm", "Perm"}, mismatch},
        {{"", "x", "perm", "perm"}, mismatch},  // a repetition typed for an empty password
        {{"same", "same", "same", "same"}, same},
        {{"same", "same", "same", "same", 2, false}, same},
        {{"Same", "Same", "same", "same"}, ""},       // letter case counts
        {{"same ", "same ", "same", "same", 1}, ""},  // and so does a trailing blank
    };
    for (const auto& [input, problem] : cases) {
        // A new model for each case, so no input is carried over from the one before.
        ProtectViewModel vm;
        Fill(vm, input);
        // The first operand is made a std::string because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(input.open) + "|" + input.openConfirm + "|" + input.owner + "|" +
                     input.ownerConfirm);
        EXPECT_EQ(vm.Problem().toStdString(), problem);
        // An empty expected text means no problem, so its first character decides both the flag
        // and the command.
        EXPECT_EQ(vm.HasProblem(), *problem != '\0');
        EXPECT_EQ(vm.ProtectCommand()->CanExecute(), *problem == '\0');
    }
}

TEST(ProtectViewModel, ProtectionCarriesTheInputAsTyped) {
    ProductTexts texts("en");
    ProtectViewModel vm;
    // An untouched model hands over a default record, which limits nothing.
    EXPECT_EQ(vm.Protection(), PdfProtection{});
    EXPECT_EQ(vm.Protection().Print, PdfPrintPermission::Full);
    const std::pair<int, PdfPrintPermission> prints[] = {{0, PdfPrintPermission::Full},
                                                         {1, PdfPrintPermission::Low},
                                                         {2, PdfPrintPermission::None},
                                                         {-1, PdfPrintPermission::Full},
                                                         {3, PdfPrintPermission::None}};
    for (const auto& [index, print] : prints) {
        vm.SetPrintIndex(index);
        // The index is kept as it was set, even −1 or 3. Clamping happens only when the record is
        // built, where −1 gives Full and 3 gives None.
        EXPECT_EQ(vm.PrintIndex(), index);
        EXPECT_EQ(vm.Protection().Print, print) << index;
    }
    // Blanks, letters beyond ASCII and what an argument parser would take for a file or an option stay as
    // they are.
    const QString open = QStringLiteral("  @args Pässwörd 密码 ");
    const QString owner = QStringLiteral("--owner=Ёжик");
    // The repetitions stay empty in this test: the record is built from the passwords themselves
    // and does not wait for them to match.
    vm.SetOpenPassword(open);
    vm.SetPermissionsPassword(owner);
    vm.SetAllowCopy(false);
    vm.SetAllowEdit(false);
    vm.SetAllowComments(false);
    vm.SetAllowForms(false);
    vm.SetAllowAssemble(false);
    const PdfProtection protection = vm.Protection();
    // toStdString encodes as UTF-8, so this compares the bytes handed on, including the blanks at
    // both ends.
    EXPECT_EQ(protection.UserPassword, open.toStdString());
    EXPECT_EQ(protection.OwnerPassword, owner.toStdString());
    // One permission still allowed would make the whole expression true, so this checks that all
    // five choices arrive.
    EXPECT_FALSE(protection.AllowCopy || protection.AllowEdit || protection.AllowComments ||
                 protection.AllowForms || protection.AllowAssemble);
    EXPECT_TRUE(protection.RestrictsAnything());
}

TEST(ProtectViewModel, EachInputAnnouncesItselfTheProblemAndTheCommand) {
    ProductTexts texts("en");
    ProtectViewModel vm;
    std::vector<std::string> order;
    // The name is captured by value because the returned slot outlives this call, while the list
    // is captured by reference so that all slots write to the same one.
    const auto record = [&](const char* name) { return [&order, name] { order.emplace_back(name); }; };
    QObject::connect(&vm, &ProtectViewModel::openPasswordChanged, record("openPassword"));
    QObject::connect(&vm, &ProtectViewModel::openConfirmChanged, record("openConfirm"));
    QObject::connect(&vm, &ProtectViewModel::permissionsPasswordChanged, record("permissionsPassword"));
    QObject::connect(&vm, &ProtectViewModel::permissionsConfirmChanged, record("permissionsConfirm"));
    QObject::connect(&vm, &ProtectViewModel::printIndexChanged, record("printIndex"));
    QObject::connect(&vm, &ProtectViewModel::allowCopyChanged, record("allowCopy"));
    QObject::connect(&vm, &ProtectViewModel::allowEditChanged, record("allowEdit"));
    QObject::connect(&vm, &ProtectViewModel::allowCommentsChanged, record("allowComments"));
    QObject::connect(&vm, &ProtectViewModel::allowFormsChanged, record("allowForms"));
    QObject::connect(&vm, &ProtectViewModel::allowAssembleChanged, record("allowAssemble"));
    QObject::connect(&vm, &ProtectViewModel::problemChanged, record("problem"));
    QObject::connect(&vm, &ProtectViewModel::hasProblemChanged, record("hasProblem"));
    QObject::connect(vm.ProtectCommand(), &Command::canExecuteChanged, record("command"));

    // The inputs run in turn on one model, and each value differs from the default so that its
    // first call is a real change.
    const std::pair<std::function<void()>, const char*> inputs[] = {
        {[&] { vm.SetOpenPassword("a"); }, "openPassword"},
        {[&] { vm.SetOpenConfirm("a"); }, "openConfirm"},
        {[&] { vm.SetPermissionsPassword("b"); }, "permissionsPassword"},
        {[&] { vm.SetPermissionsConfirm("b"); }, "permissionsConfirm"},
        {[&] { vm.SetPrintIndex(1); }, "printIndex"},
        {[&] { vm.SetAllowCopy(false); }, "allowCopy"},
        {[&] { vm.SetAllowEdit(false); }, "allowEdit"},
        {[&] { vm.SetAllowComments(false); }, "allowComments"},
        {[&] { vm.SetAllowForms(false); }, "allowForms"},
        {[&] { vm.SetAllowAssemble(false); }, "allowAssemble"},
    };
    for (const auto& [set, name] : inputs) {
        order.clear();
        set();
        // The input's own notice comes first, then the problem, its flag and the command. All four
        // are sent even when the verdict stays the same: the first password only turns one problem
        // into another, yet hasProblem is announced again.
        EXPECT_EQ(order, (std::vector<std::string>{name, "problem", "hasProblem", "command"}));
        order.clear();
        set();  // the same value again changes nothing
        EXPECT_TRUE(order.empty()) << name;
    }

    // The last matching character of a repetition enables the command.
    ProtectViewModel typing;
    typing.SetOpenPassword(QStringLiteral("abc"));
    // Each prefix of "abc" is still a mismatch, so the command has to stay disabled until the
    // whole word is repeated.
    for (const QString& typed : {QStringLiteral("a"), QStringLiteral("ab")}) {
        typing.SetOpenConfirm(typed);
        EXPECT_FALSE(typing.ProtectCommand()->CanExecute());
    }
    typing.SetOpenConfirm(QStringLiteral("abc"));
    EXPECT_TRUE(typing.ProtectCommand()->CanExecute());
    QSignalSpy closed(&typing, &DialogViewModel::CloseRequested);
    // Cancelling asks to close without accepting. With no window the model lives on, so protecting
    // afterwards accepts and asks a second time, which makes the count 2.
    typing.CancelCommand()->Execute();
    EXPECT_FALSE(typing.Accepted());
    typing.ProtectCommand()->Execute();
    EXPECT_TRUE(typing.Accepted());
    EXPECT_EQ(closed.count(), 2);
}

}  // namespace
}  // namespace vantle::pdfvantle
