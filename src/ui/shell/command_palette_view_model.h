// The command palette: a search box over the shell's commands. Results are the commands whose localized
// title holds every word of the query (a culture-sensitive search that ignores case, in the UI culture) or
// whose id holds the query, sorted by title with the culture's collation; the query is plain text.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "ui/shell/command.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/shell_command.h"

namespace vantle {

class CommandPaletteViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The palette comes from the shell.")
    Q_PROPERTY(vantle::QObjectListModel* results READ Results CONSTANT)
    Q_PROPERTY(QString query READ Query WRITE SetQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isOpen READ IsOpen WRITE SetIsOpen NOTIFY isOpenChanged)
    Q_PROPERTY(vantle::ShellCommand* selected READ Selected WRITE SetSelected NOTIFY selectedChanged)
    Q_PROPERTY(vantle::Command* openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* executeSelectedCommand READ ExecuteSelectedCommand CONSTANT)

public:
    using Source = std::function<std::vector<ShellCommand*>()>;

    explicit CommandPaletteViewModel(Source source, QObject* parent = nullptr);

    QObjectListModel* Results() { return &results_; }
    const QString& Query() const { return query_; }
    void SetQuery(const QString& value);
    bool IsOpen() const { return isOpen_; }
    void SetIsOpen(bool value);
    ShellCommand* Selected() const { return selected_; }
    void SetSelected(ShellCommand* value);
    Command* OpenCommand();
    Command* CloseCommand();
    Command* ExecuteSelectedCommand();

    // Starts from an empty query, refreshes the results and shows the palette.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close() { SetIsOpen(false); }
    // Closes the palette and runs the highlighted command (or the first result); nothing without results.
    Q_INVOKABLE void executeSelected();
    // Moves the highlight by delta rows, clamped to the results.
    Q_INVOKABLE void moveSelection(int delta);

    void Open() { open(); }
    void Close() { close(); }
    void ExecuteSelected() { executeSelected(); }
    void MoveSelection(int delta) { moveSelection(delta); }

    // True when every space-separated word of the query occurs in the title (culture-sensitive, ignoring
    // case, in the given culture; the current UI culture when empty). A query of spaces only matches.
    static bool Matches(const QString& title, const QString& query, const QString& culture = {});

signals:
    void queryChanged();
    void isOpenChanged();
    void selectedChanged();

private:
    void Refresh();

    Source source_;
    QObjectListModel results_;
    QString query_ = QStringLiteral("");
    bool isOpen_ = false;
    ShellCommand* selected_ = nullptr;
    Command* openCommand_ = nullptr;
    Command* closeCommand_ = nullptr;
    Command* executeSelectedCommand_ = nullptr;
};

}  // namespace vantle
