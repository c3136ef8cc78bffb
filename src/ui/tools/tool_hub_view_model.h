// The tool hub: a shell page that gathers other pages into a browsable catalog of tiles in sections, with a
// search box, filters (all, favourites, recent, one per category), a favourite star on every tile and an
// optional banner for sensitive work. In catalog mode every other main page with a description is a tool; in
// hub mode a fixed list of page ids is shown as one untitled section. Favourites and recently used tools are
// kept in the state row "tool-catalog", shared by every hub of the process. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ui/shell/page_view_model.h"
#include "ui/shell/shell_state.h"

namespace vantle {

class ToolHubViewModel;
class VantleContext;

class ToolTile final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles come from their hub.")
    Q_PROPERTY(vantle::PageViewModel* page READ Page CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY refreshed)
    Q_PROPERTY(QString description READ Description NOTIFY refreshed)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)
    Q_PROPERTY(QString category READ Category NOTIFY refreshed)
    Q_PROPERTY(bool isSensitive READ IsSensitive CONSTANT)
    Q_PROPERTY(bool isFavorite READ IsFavorite WRITE SetIsFavorite NOTIFY isFavoriteChanged)
    Q_PROPERTY(QString favoriteLabel READ FavoriteLabel NOTIFY favoriteLabelChanged)
    Q_PROPERTY(vantle::Command* openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleFavoriteCommand READ ToggleFavoriteCommand CONSTANT)

public:
    ToolTile(ToolHubViewModel& hub, PageViewModel& page);

    PageViewModel* Page() const { return page_; }
    QString Title() const { return page_->Title(); }
    QString Description() const { return page_->Description(); }
    IconGeometry* Icon() const { return page_->Icon(); }
    QString Category() const;
    bool IsSensitive() const;
    bool IsFavorite() const { return isFavorite_; }
    // Announces the favourite label before the flag.
    void SetIsFavorite(bool value);
    QString FavoriteLabel() const;
    Command* OpenCommand();
    Command* ToggleFavoriteCommand();
    QString ToString() const { return Title() + QStringLiteral(". ") + Description(); }
    void Refresh();

signals:
    void refreshed();
    void isFavoriteChanged();
    void favoriteLabelChanged();

private:
    ToolHubViewModel* hub_;
    PageViewModel* page_;
    bool isFavorite_ = false;
    Command* openCommand_ = nullptr;
    Command* toggleFavoriteCommand_ = nullptr;
};

class ToolSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sections come from their hub.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QList<QObject*> tiles READ TileObjects CONSTANT)

public:
    ToolSection(QString title, QList<ToolTile*> tiles, QObject* parent = nullptr);

    const QString& Title() const { return title_; }
    const QList<ToolTile*>& Tiles() const { return tiles_; }
    QList<QObject*> TileObjects() const;
    QString ToString() const { return title_; }

private:
    QString title_;
    QList<ToolTile*> tiles_;
};

class ToolFilter final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filters come from their hub.")
    Q_PROPERTY(QString id READ Id CONSTANT)
    Q_PROPERTY(QString label READ Label CONSTANT)

public:
    ToolFilter(QString id, QString label, QObject* parent = nullptr);

    const QString& Id() const { return id_; }
    const QString& Label() const { return label_; }
    QString ToString() const { return label_; }

private:
    QString id_;
    QString label_;
};

class ToolHubViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Hubs come from their product.")
    Q_PROPERTY(bool isCatalog READ IsCatalog CONSTANT)
    Q_PROPERTY(bool isHub READ IsHub CONSTANT)
    Q_PROPERTY(bool isSensitive READ IsSensitive CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* sections READ Sections CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* filters READ Filters CONSTANT)
    Q_PROPERTY(vantle::ToolFilter* selectedFilter READ SelectedFilter WRITE SetSelectedFilter NOTIFY
                   selectedFilterChanged)
    Q_PROPERTY(int selectedFilterIndex READ SelectedFilterIndex WRITE SetSelectedFilterIndex NOTIFY
                   selectedFilterChanged)
    Q_PROPERTY(QString query READ Query WRITE SetQuery NOTIFY queryChanged)
    Q_PROPERTY(int visibleCount READ VisibleCount NOTIFY visibleCountChanged)
    Q_PROPERTY(bool showNoResults READ ShowNoResults NOTIFY visibleCountChanged)
    Q_PROPERTY(int tileColumns READ TileColumns NOTIFY tileColumnsChanged)
    Q_PROPERTY(QString noResultsText READ NoResultsText NOTIFY noResultsTextChanged)
    Q_PROPERTY(QString sensitiveBanner READ SensitiveBanner NOTIFY sensitiveBannerChanged)

public:
    static constexpr const char* StateKey = ShellJsonContext::ToolCatalogStateName;
    static constexpr int MaxRecent = 12;

    // Without members the hub is a catalog of every other described main page; with members it shows exactly
    // those pages. Nothing is read or built yet.
    ToolHubViewModel(VantleContext& context, QString id, QString titleKey, QString iconResourceKey,
                     QString descriptionKey, std::optional<QStringList> members = std::nullopt,
                     bool isSensitive = false, QObject* parent = nullptr);
    ~ToolHubViewModel() override;

    bool IsCatalog() const { return !members_.has_value(); }
    bool IsHub() const { return members_.has_value(); }
    bool IsSensitive() const { return isSensitive_; }
    QObjectListModel* Sections() { return &sections_; }
    QObjectListModel* Filters() { return &filters_; }
    ToolFilter* SelectedFilter() const { return selectedFilter_; }
    void SetSelectedFilter(ToolFilter* filter);
    int SelectedFilterIndex() const { return filters_.IndexOf(selectedFilter_); }
    void SetSelectedFilterIndex(int index);
    const QString& Query() const { return query_; }
    void SetQuery(const QString& value);
    int VisibleCount() const { return visibleCount_; }
    bool ShowNoResults() const { return visibleCount_ == 0; }
    int TileColumns() const { return tileColumns_; }
    QString NoResultsText() const;
    QString SensitiveBanner() const;
    // The tiles, built from the shell's pages on first use and kept.
    const std::vector<ToolTile*>& Tiles();

    // A tool page's category, else the page's catalog category, else its navigation group, else "WORKSPACE".
    QString CategoryOf(const PageViewModel& page) const;
    // One column per 276 units of width (a tile of at least 264 and 12 between), 1 to 6; 1 for NaN.
    Q_INVOKABLE void setAvailableWidth(double width);
    void SetAvailableWidth(double width) { setAvailableWidth(width); }
    void Open(ToolTile& tile);
    void ToggleFavorite(ToolTile& tile);
    // Another hub's star changed: the first tile of that page follows, if the tiles exist.
    void SyncFavorite(const QString& pageId, bool isFavorite);
    ToolCatalogState LoadState() const;
    void SaveState(const ToolCatalogState& state) const;

    void OnActivated() override;
    void OnLanguageChanged() override;

signals:
    void selectedFilterChanged();
    void queryChanged();
    void visibleCountChanged();
    void tileColumnsChanged();
    void noResultsTextChanged();
    void sensitiveBannerChanged();

private:
    void BuildFilters();
    void Rebuild();
    void RememberRecent();
    bool Matches(ToolTile& tile, const QStringList& pieces) const;
    void ClearSections();
    void ClearFilters();

    VantleContext* context_;
    std::optional<QStringList> members_;
    bool isSensitive_;
    std::optional<std::vector<ToolTile*>> tiles_;
    QObjectListModel sections_;
    QObjectListModel filters_;
    ToolFilter* selectedFilter_ = nullptr;
    QString query_ = QStringLiteral("");
    int visibleCount_ = 0;
    int tileColumns_ = 3;
};

}  // namespace vantle
