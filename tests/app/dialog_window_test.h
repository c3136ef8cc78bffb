// The fixture of a tool dialog's window test: the Vantle style and the light theme, an owner window with the
// shell's dialog service over it, and the dialog shown modally over the owner as a caller shows it, with the
// small helpers such a test drives it by (its named items, keys, typed text, waiting for it to close).
#pragma once

#include <qcoro/qcorotask.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/shell/dialog_service.h"
#include "ui/shell/dialog_window.h"
#include "ui/support/qml_test.h"

namespace vantle::testing {

class DialogWindowTest : public QmlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the window modally over the owner and waits until it is on screen.
    void Show(DialogWindow& dialog);
    // The same for a window the fixture keeps until the test ends (it goes before the service and the models).
    void Show(std::unique_ptr<DialogWindow> dialog);
    // Destroys the window the fixture keeps, as a caller drops it.
    void DropDialog();
    // The shown dialog and its window.
    DialogWindow* Dialog() const { return dialog_; }
    QQuickWindow* Window() const;
    // Lets pending events and a short wait pass.
    static void Settle();
    // The item of that name in the shown dialog (the test fails when there is none).
    QQuickItem* Item(const char* name) const;
    bool Shown(const char* name) const;
    void Click(QQuickItem* item);
    void Key(Qt::Key key);
    // Types the text into the item that has the focus.
    void Type(const char* text);
    // True once the shown dialog has closed (within a generous wait).
    bool Closed();
    bool HasClosed() const { return shown_; }
    // A model that outlives its window.
    template <typename T, typename... Args>
    T& Keep(Args&&... args) {
        auto model = std::make_unique<T>(std::forward<Args>(args)...);
        T& kept = *model;
        models_.push_back(std::move(model));
        return kept;
    }

    QQuickWindow* owner_ = nullptr;
    std::unique_ptr<DialogService> service_;

private:
    std::vector<std::unique_ptr<QObject>> models_;
    std::unique_ptr<DialogWindow> owned_;
    DialogWindow* dialog_ = nullptr;
    std::optional<QCoro::Task<>> showing_;
    bool shown_ = false;
};

}  // namespace vantle::testing
