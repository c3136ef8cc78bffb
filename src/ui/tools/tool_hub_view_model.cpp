/*
 * Turns the shell's pages into tiles once, on first use, then arranges those same tiles into new
 * sections whenever the query, filter or language changes or the page is activated. Activation in
 * catalog mode first merges the recent list, then makes the filters, then calls Rebuild, which
 * reads what the earlier steps left. Favourites and recents sit together in one saved state that
 * is loaded, changed and written back whole. A tile's commands call back into its hub, which saves
 * a changed star and passes it on to the other hubs in the shell.
 */
#include "ui/tools/tool_hub_view_model.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/culture_collation.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle {

namespace {

const QString kAll = QStringLiteral("all");
const QString kFavorites = QStringLiteral("favorites");
const QString kRecent = QStringLiteral("recent");
// Keeps category ids apart from the three fixed ids: a category named "recent" gets the id
// "cat:recent".
const QString kCategoryPrefix = QStringLiteral("cat:");

// The position of the id in the list; ids not in it come after all others.
std::size_t PositionIn(const std::vector<std::string>& list, const QString& id) {
    const auto found = std::find(list.begin(), list.end(), id.toStdString());
    return static_cast<std::size_t>(found - list.begin());
}

}  // namespace

// The hub is the QObject parent, so tiles live as long as it does; the page is only pointed to.
ToolTile::ToolTile(ToolHubViewModel& hub, PageViewModel& page) : QObject(&hub), hub_(&hub), page_(&page) {}

QString ToolTile::Category() const {
    return hub_->CategoryOf(*page_);
}

// Pages that are not tool pages count as not sensitive.
bool ToolTile::IsSensitive() const {
    const auto* tool = qobject_cast<const ToolPageViewModel*>(page_);
    return tool && tool->IsSensitive();
}

// Changes the tile alone; saving is done by ToggleFavorite. The flag is set before the signals
// because FavoriteLabel is worked out from it.
void ToolTile::SetIsFavorite(bool value) {
    if (isFavorite_ == value) return;
    isFavorite_ = value;
    emit favoriteLabelChanged();
    emit isFavoriteChanged();
}

// Names what a press would do, not the present state, so a favourite tile offers "hub.unfavorite".
QString ToolTile::FavoriteLabel() const {
    return Format(isFavorite_ ? "hub.unfavorite" : "hub.favorite", Title());
}

Command* ToolTile::OpenCommand() {
    // Made on first request and owned by the tile, so the captured this and the command end
    // together.
    if (!openCommand_) openCommand_ = new Command([this](const QVariant&) { hub_->Open(*this); }, {}, this);
    return openCommand_;
}

Command* ToolTile::ToggleFavoriteCommand() {
    if (!toggleFavoriteCommand_)
        toggleFavoriteCommand_ = new Command([this](const QVariant&) { hub_->ToggleFavorite(*this); }, {}, this);
    return toggleFavoriteCommand_;
}

// The label contains the title but has its own signal, so a language change must announce both.
void ToolTile::Refresh() {
    emit refreshed();
    emit favoriteLabelChanged();
}

ToolSection::ToolSection(QString title, QList<ToolTile*> tiles, QObject* parent)
    : QObject(parent), title_(std::move(title)), tiles_(std::move(tiles)) {}

// The section does not own its tiles. One tile can therefore stand in two sections and outlives
// both when they are replaced.
QList<QObject*> ToolSection::TileObjects() const {
    QList<QObject*> objects;
    for (ToolTile* tile : tiles_) objects.append(tile);
    return objects;
}

ToolFilter::ToolFilter(QString id, QString label, QObject* parent)
    : QObject(parent), id_(std::move(id)), label_(std::move(label)) {}

ToolHubViewModel::ToolHubViewModel(VantleContext& context, QString id, QString titleKey, QString iconResourceKey,
                                   QString descriptionKey, std::optional<QStringList> members, bool isSensitive,
                                   QObject* parent)
    : PageViewModel(std::move(id), std::move(titleKey), std::move(iconResourceKey), parent),
      context_(&context),
      members_(std::move(members)),
      isSensitive_(isSensitive) {
    SetDescriptionKey(std::move(descriptionKey));
}

ToolHubViewModel::~ToolHubViewModel() = default;

void ToolHubViewModel::SetSelectedFilter(ToolFilter* filter) {
    if (selectedFilter_ == filter) return;
    selectedFilter_ = filter;
    // Sections are rebuilt before the signal, so listeners already find content that fits the new
    // filter.
    Rebuild();
    emit selectedFilterChanged();
}

void ToolHubViewModel::SetSelectedFilterIndex(int index) {
    // An index out of range is ignored, including -1, which Qt views use for no selection.
    if (index < 0 || index >= filters_.Count()) return;
    SetSelectedFilter(filters_.At<ToolFilter>(index));
}

void ToolHubViewModel::SetQuery(const QString& value) {
    const QString text = value.isNull() ? QString("") : value;
    if (query_ == text) return;
    // Kept as typed; Rebuild trims its own copy, so the search box does not lose a space while the
    // user is typing.
    query_ = text;
    Rebuild();
    emit queryChanged();
}

QString ToolHubViewModel::NoResultsText() const {
    const bool favorites = selectedFilter_ && selectedFilter_->Id() == kFavorites;
    return vantle::Text(favorites && query_.isEmpty() ? "hub.noFavorites" : "hub.noResults");
}

QString ToolHubViewModel::SensitiveBanner() const {
    // Read afresh on each call, but announced only on activation and language change. Zero or less
    // selects the text without a time.
    const int seconds = context_->Settings().Current().SensitiveClipboardClearSeconds;
    return seconds > 0 ? Format("tool.sensitive.banner", seconds) : vantle::Text("tool.sensitive.banner.noClear");
}

// The first call must come after the shell has its pages, because the result is kept even when
// nothing was found.
const std::vector<ToolTile*>& ToolHubViewModel::Tiles() {
    if (tiles_) return *tiles_;
    std::vector<PageViewModel*> candidates;
    if (ShellViewModel* shell = context_->Shell()) {
        for (QObject* item : shell->Pages()->Items()) {
            // The cast is unchecked: the shell's page list must hold nothing but PageViewModel
            // objects.
            auto* page = static_cast<PageViewModel*>(item);
            if (page != this) candidates.push_back(page);
        }
    }
    std::vector<PageViewModel*> pages;
    if (members_) {
        // Tiles follow the order of the member list. Ids without a page are skipped, and an id
        // listed twice gives two tiles.
        for (const QString& id : *members_) {
            const auto found = std::find_if(candidates.begin(), candidates.end(),
                                            [&](PageViewModel* page) { return page->Id() == id; });
            if (found != candidates.end()) pages.push_back(*found);
        }
    } else {
        for (PageViewModel* page : candidates)
            if (page->DescriptionKey() && !qobject_cast<ToolHubViewModel*>(page)) pages.push_back(page);
    }
    const ToolCatalogState state = LoadState();
    tiles_.emplace();
    for (PageViewModel* page : pages) {
        auto* tile = new ToolTile(*this, *page);
        // PositionIn returns the list's size for an id it does not find, so a smaller value means
        // the page is a favourite.
        tile->SetIsFavorite(PositionIn(state.Favorites, page->Id()) < state.Favorites.size());
        tiles_->push_back(tile);
    }
    return *tiles_;
}

QString ToolHubViewModel::CategoryOf(const PageViewModel& page) const {
    if (const auto* tool = qobject_cast<const ToolPageViewModel*>(&page)) return tool->Category();
    if (page.CatalogCategoryKey()) return vantle::Text(*page.CatalogCategoryKey());
    if (page.NavigationGroupKey()) return vantle::Text(*page.NavigationGroupKey());
    return vantle::Text("shell.workspace");
}

void ToolHubViewModel::setAvailableWidth(double width) {
    int columns = 1;
    if (!std::isnan(width)) {
        // n tiles need 276n - 12 units, hence the added 12: width 816 gives 828 / 276 = 3 columns,
        // while 815 gives 2. The limits are applied to the double because converting an infinite
        // or huge value to int is undefined.
        const double quotient = std::floor((width + 12) / 276);
        columns = quotient >= 6 ? 6 : quotient <= 1 ? 1 : static_cast<int>(quotient);
    }
    if (tileColumns_ == columns) return;
    tileColumns_ = columns;
    emit tileColumnsChanged();
}

void ToolHubViewModel::Open(ToolTile& tile) {
    if (ShellViewModel* shell = context_->Shell()) shell->SetSelectedPage(tile.Page());
}

void ToolHubViewModel::ToggleFavorite(ToolTile& tile) {
    const bool favorite = !tile.IsFavorite();
    tile.SetIsFavorite(favorite);
    // Loaded again here so that the write keeps recents and favourites saved by other hubs since
    // this one last read them.
    ToolCatalogState state = LoadState();
    const std::string id = tile.Page()->Id().toStdString();
    const auto found = std::find(state.Favorites.begin(), state.Favorites.end(), id);
    if (found != state.Favorites.end()) state.Favorites.erase(found);
    // The newest favourite goes first: starring c with a, b saved gives c, a, b. Any old entry was
    // erased above, so the id is not doubled.
    if (favorite) state.Favorites.insert(state.Favorites.begin(), id);
    SaveState(state);
    ShellViewModel* shell = context_->Shell();
    if (shell) {
        // Other hubs only get the star changed; their sections follow when they are next rebuilt,
        // for example on activation.
        for (QObject* item : shell->Pages()->Items())
            if (auto* other = qobject_cast<ToolHubViewModel*>(item); other && other != this)
                other->SyncFavorite(tile.Page()->Id(), favorite);
    }
    // Must come after SaveState, since Rebuild takes the order of favourites from the saved state.
    // Under other filters the sections stay as they are for now.
    if (selectedFilter_ && selectedFilter_->Id() == kFavorites) Rebuild();
    if (shell) shell->SetStatusText(Format(favorite ? "hub.favorited" : "hub.unfavorited", tile.Title()));
}

void ToolHubViewModel::SyncFavorite(const QString& pageId, bool isFavorite) {
    // Tiles built later read the saved state themselves, so nothing is lost by returning here.
    if (!tiles_) return;
    for (ToolTile* tile : *tiles_) {
        if (tile->Page()->Id() == pageId) {
            tile->SetIsFavorite(isFavorite);
            return;
        }
    }
}

ToolCatalogState ToolHubViewModel::LoadState() const {
    return context_->State().Get(StateKey, ShellJsonContext::ToolCatalogState()).value_or(ToolCatalogState{});
}

void ToolHubViewModel::SaveState(const ToolCatalogState& state) const {
    context_->State().Set(StateKey, state, ShellJsonContext::ToolCatalogState());
}

void ToolHubViewModel::OnActivated() {
    // Goes first because Rebuild reads the saved recent list when that filter is selected.
    if (IsCatalog()) RememberRecent();
    BuildFilters();
    // Needed although BuildFilters can rebuild through its selection: it returns early in hub mode
    // and when filters already exist.
    Rebuild();
    emit sensitiveBannerChanged();
}

void ToolHubViewModel::OnLanguageChanged() {
    // Labels and category ids hold translated text, and BuildFilters does nothing while filters
    // exist, so the old ones must go first. The selection thereby returns to the first filter.
    ClearFilters();
    if (tiles_)
        for (ToolTile* tile : *tiles_) tile->Refresh();
    BuildFilters();
    Rebuild();
    emit sensitiveBannerChanged();
}

void ToolHubViewModel::BuildFilters() {
    if (IsHub() || filters_.Count() > 0) return;
    QList<QObject*> filters{new ToolFilter(kAll, vantle::Text("hub.filter.all"), this),
                            new ToolFilter(kFavorites, vantle::Text("hub.filter.favorites"), this),
                            new ToolFilter(kRecent, vantle::Text("hub.filter.recent"), this)};
    QStringList categories;
    for (ToolTile* tile : Tiles()) {
        const QString category = tile->Category();
        if (categories.contains(category)) continue;
        categories.append(category);
        filters.append(new ToolFilter(kCategoryPrefix + category, category, this));
    }
    filters_.AppendRange(filters);
    // A new filter object, so this selection always counts as a change.
    selectedFilter_ = nullptr;
    SetSelectedFilter(filters_.At<ToolFilter>(0));
}

void ToolHubViewModel::ClearFilters() {
    const QList<QObject*> old = filters_.Items();
    filters_.Clear();
    // Deletion waits for the event loop, so selectedFilter_ may still point to an old filter until
    // BuildFilters resets it.
    for (QObject* filter : old) filter->deleteLater();
}

void ToolHubViewModel::ClearSections() {
    const QList<QObject*> old = sections_.Items();
    sections_.Clear();
    for (QObject* section : old) section->deleteLater();
}

// Each piece must be found, but in whichever field: "json format" fits a tile with one word in its
// title and the other in its keywords.
bool ToolHubViewModel::Matches(ToolTile& tile, const QStringList& pieces) const {
    const auto* tool = qobject_cast<const ToolPageViewModel*>(tile.Page());
    const QString haystack = tile.Title() + u' ' + tile.Description() + u' ' + tile.Category() + u' ' +
                             (tool ? tool->Keywords() : QString());
    for (const QString& piece : pieces)
        if (!TextMatcher(piece, MatchStrength::Primary).FoundIn(haystack)) return false;
    return true;
}

void ToolHubViewModel::Rebuild() {
    ClearSections();
    const QString query = query_.trimmed();
    const QStringList pieces = query.split(u' ', Qt::SkipEmptyParts);
    QList<ToolTile*> kept;
    for (ToolTile* tile : Tiles())
        if (pieces.isEmpty() || Matches(*tile, pieces)) kept.append(tile);

    // No selection counts as "all"; in hub mode that is the normal case, as no filters are made.
    const QString filter = selectedFilter_ ? selectedFilter_->Id() : kAll;
    QList<QObject*> sections;
    int visible = 0;
    // The tile's flag decides who is in, the saved list decides the order. Flagged tiles missing
    // from that list go last, in tile order.
    auto favoritesInOrder = [this](const QList<ToolTile*>& tiles) {
        QList<ToolTile*> favorites;
        for (ToolTile* tile : tiles)
            if (tile->IsFavorite()) favorites.append(tile);
        const ToolCatalogState state = LoadState();
        std::stable_sort(favorites.begin(), favorites.end(), [&](ToolTile* a, ToolTile* b) {
            return PositionIn(state.Favorites, a->Page()->Id()) < PositionIn(state.Favorites, b->Page()->Id());
        });
        return favorites;
    };
    if (IsHub()) {
        sections.append(new ToolSection(QString(""), kept, this));
        visible = static_cast<int>(kept.size());
    } else if (filter == kFavorites) {
        const QList<ToolTile*> favorites = favoritesInOrder(kept);
        sections.append(new ToolSection(vantle::Text("hub.filter.favorites"), favorites, this));
        visible = static_cast<int>(favorites.size());
    } else if (filter == kRecent) {
        const ToolCatalogState state = LoadState();
        QList<ToolTile*> recent;
        // The outer loop runs over the saved ids, so the section takes their order. Ids whose tile
        // is absent or filtered out by the query are passed over.
        for (const std::string& id : state.Recent)
            for (ToolTile* tile : kept)
                if (tile->Page()->Id().toStdString() == id && !recent.contains(tile)) recent.append(tile);
        sections.append(new ToolSection(vantle::Text("hub.filter.recent"), recent, this));
        visible = static_cast<int>(recent.size());
    } else if (filter.startsWith(kCategoryPrefix)) {
        QList<ToolTile*> inCategory;
        for (ToolTile* tile : kept)
            if (kCategoryPrefix + tile->Category() == filter) inCategory.append(tile);
        sections.append(new ToolSection(filter.mid(kCategoryPrefix.size()), inCategory, this));
        visible = static_cast<int>(inCategory.size());
    } else {
        // The extra section appears only without a search, so that a match is not shown twice.
        if (query.isEmpty()) {
            const QList<ToolTile*> favorites = favoritesInOrder(kept);
            // Favourites also stay in their categories, so they are not counted twice.
            if (!favorites.isEmpty())
                sections.append(new ToolSection(vantle::Text("hub.filter.favorites"), favorites, this));
        }
        // The two lists run in parallel, in order of first appearance. Tiles of categories A, B, A
        // give categories A, B with groups of 2 and 1, and a visible count of 3.
        QStringList categories;
        QList<QList<ToolTile*>> groups;
        for (ToolTile* tile : kept) {
            const QString category = tile->Category();
            qsizetype index = categories.indexOf(category);
            if (index < 0) {
                categories.append(category);
                groups.append(QList<ToolTile*>());
                index = categories.size() - 1;
            }
            groups[index].append(tile);
        }
        for (qsizetype i = 0; i < categories.size(); ++i) {
            sections.append(new ToolSection(categories[i], groups[i], this));
            visible += static_cast<int>(groups[i].size());
        }
    }
    sections_.AppendRange(sections);
    if (visibleCount_ != visible) {
        visibleCount_ = visible;
        emit visibleCountChanged();
    }
    // Sent even when the count is unchanged, because the text also depends on the filter and
    // query, which may differ while the count stays 0.
    emit noResultsTextChanged();
}

// Puts the shell's recent pages that have a tile before the saved ones, dropping repeats: c, a
// from the shell and a, b saved give c, a, b.
void ToolHubViewModel::RememberRecent() {
    ShellViewModel* shell = context_->Shell();
    if (!shell) return;
    QStringList tileIds;
    for (ToolTile* tile : Tiles()) tileIds.append(tile->Page()->Id());
    std::vector<std::string> merged;
    auto add = [&merged](const std::string& id) {
        if (std::find(merged.begin(), merged.end(), id) == merged.end()) merged.push_back(id);
    };
    for (const QString& id : shell->RecentPageIds())
        if (tileIds.contains(id)) add(id.toStdString());
    ToolCatalogState state = LoadState();
    for (const std::string& id : state.Recent) add(id);
    // Cuts from the end, so the saved ids that were not visited again are the first to go.
    if (merged.size() > static_cast<std::size_t>(MaxRecent)) merged.resize(MaxRecent);
    // An unchanged list is not written again.
    if (merged == state.Recent) return;
    state.Recent = std::move(merged);
    SaveState(state);
}

}  // namespace vantle
