/*
 * Filters the commands that a source delivers, sorts them by title and runs the chosen one. A
 * changed query goes from SetQuery to Refresh, which asks the source again, replaces the rows and
 * selects the first. The command properties wrap the same open, close and executeSelected calls
 * that QML can invoke.
 */
#include "ui/shell/command_palette_view_model.h"

#include <algorithm>
#include <memory>

#include "ui/shell/culture_collation.h"

namespace vantle {

CommandPaletteViewModel::CommandPaletteViewModel(Source source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

void CommandPaletteViewModel::SetQuery(const QString& value) {
    if (query_ == value) return;
    query_ = value;
    emit queryChanged();
    Refresh();
}

void CommandPaletteViewModel::SetIsOpen(bool value) {
    if (isOpen_ == value) return;
    isOpen_ = value;
    emit isOpenChanged();
}

void CommandPaletteViewModel::SetSelected(ShellCommand* value) {
    if (selected_ == value) return;
    selected_ = value;
    emit selectedChanged();
}

Command* CommandPaletteViewModel::OpenCommand() {
    // Made on first request with this object as parent, which deletes it; later calls return the
    // same pointer, as a CONSTANT property needs.
    if (!openCommand_) openCommand_ = new Command([this](const QVariant&) { open(); }, {}, this);
    return openCommand_;
}

Command* CommandPaletteViewModel::CloseCommand() {
    if (!closeCommand_) closeCommand_ = new Command([this](const QVariant&) { close(); }, {}, this);
    return closeCommand_;
}

Command* CommandPaletteViewModel::ExecuteSelectedCommand() {
    if (!executeSelectedCommand_)
        executeSelectedCommand_ = new Command([this](const QVariant&) { executeSelected(); }, {}, this);
    return executeSelectedCommand_;
}

void CommandPaletteViewModel::open() {
    SetQuery(QStringLiteral(""));
    // SetQuery returns early when the query is already empty, so this call makes sure that each
    // opening asks the source again.
    Refresh();
    SetIsOpen(true);
}

void CommandPaletteViewModel::executeSelected() {
    ShellCommand* command = selected_;
    if (!command && results_.Count() > 0) command = results_.At<ShellCommand>(0);
    if (!command) return;
    close();
    command->TryExecute();
}

void CommandPaletteViewModel::moveSelection(int delta) {
    if (results_.Count() == 0) return;
    const int current = selected_ ? results_.IndexOf(selected_) : -1;
    // Without a selection current is -1, so a delta of 1 picks row 0. With three rows and row 2
    // selected, 3 is clamped back to 2. The empty case has to leave earlier, as the upper bound
    // would be -1.
    const int next = std::clamp(current + delta, 0, results_.Count() - 1);
    SetSelected(results_.At<ShellCommand>(next));
}

// Words are looked for one by one, so their order does not count: "file open" matches "Open File".
bool CommandPaletteViewModel::Matches(const QString& title, const QString& query, const QString& culture) {
    // Case is a tertiary difference: at secondary strength "é" still differs from "e", "É" not from "é".
    for (const QString& word : query.split(u' ', Qt::SkipEmptyParts))
        if (!TextMatcher(word, MatchStrength::Secondary, culture).FoundIn(title)) return false;
    return true;
}

void CommandPaletteViewModel::Refresh() {
    const QString q = query_.trimmed();
    std::vector<std::pair<ShellCommand*, QString>> kept;
    for (ShellCommand* command : source_ ? source_() : std::vector<ShellCommand*>{}) {
        const QString title = command->Title();
        // The id is compared with the whole trimmed query, inner spaces included, while the title
        // is tested word by word.
        if (q.isEmpty() || Matches(title, q) || command->Id().contains(q, Qt::CaseInsensitive))
            kept.emplace_back(command, title);
    }
    auto collator = CreateCollator(CultureLocale({}));
    // Titles that differ only in case compare equal at the default secondary strength; the stable
    // sort then keeps them in the source's order.
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        if (!collator) return a.second < b.second;
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(ToIcu(a.second), ToIcu(b.second), status) == UCOL_LESS;
    });
    // The list is replaced in one go (one model reset per keystroke, not one insertion per row).
    QList<QObject*> results;
    results.reserve(static_cast<qsizetype>(kept.size()));
    for (const auto& [command, title] : kept) results.append(command);
    results_.Reset(results);
    SetSelected(results_.Count() > 0 ? results_.At<ShellCommand>(0) : nullptr);
}

}  // namespace vantle
