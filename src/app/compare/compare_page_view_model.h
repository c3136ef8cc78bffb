// The compare page: two PDF files compared page by page through the worker's "compare" tool, the compared
// pages as a list, and the selected page's two pictures with rectangles over the words removed and added and
// the areas that look different. It never changes or writes a file. Everything runs on the UI thread and
// awaits the worker client it shares with the reader and the organizer.
//
// A run closes the previous run's documents first, so it clears the rows and the selection as it starts
// (a kept row would have nothing to render); the summary stays until a run succeeds.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/compare/compare_page_item.h"
#include "engine/conversion/pdf_compare.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/remote_pdf_document.h"
#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle {
class VantleContext;
}

namespace vantle::pdfvantle {

class ComparePageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The compare page comes from the product module.")
    Q_PROPERTY(QString originalPath READ OriginalPath WRITE SetOriginalPath NOTIFY originalPathChanged)
    Q_PROPERTY(QString changedPath READ ChangedPath WRITE SetChangedPath NOTIFY changedPathChanged)
    Q_PROPERTY(QString originalName READ OriginalName NOTIFY originalPathChanged)
    Q_PROPERTY(QString changedName READ ChangedName NOTIFY changedPathChanged)
    Q_PROPERTY(bool hasOriginal READ HasOriginal NOTIFY originalPathChanged)
    Q_PROPERTY(bool hasChanged READ HasChanged NOTIFY changedPathChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(bool hasResult READ HasResult NOTIFY summaryChanged)
    Q_PROPERTY(bool hasNoResult READ HasNoResult NOTIFY summaryChanged)
    Q_PROPERTY(vantle::pdfvantle::ComparePageItem* selectedPage READ SelectedPage WRITE SetSelectedPage NOTIFY
                   selectedPageChanged)
    Q_PROPERTY(QVariant originalPicture READ OriginalPictureValue NOTIFY originalPictureChanged)
    Q_PROPERTY(QVariant changedPicture READ ChangedPictureValue NOTIFY changedPictureChanged)
    Q_PROPERTY(bool hasOriginalPicture READ HasOriginalPicture NOTIFY originalPictureChanged)
    Q_PROPERTY(bool hasChangedPicture READ HasChangedPicture NOTIFY changedPictureChanged)
    Q_PROPERTY(double originalHeight READ OriginalHeight NOTIFY originalHeightChanged)
    Q_PROPERTY(double changedHeight READ ChangedHeight NOTIFY changedHeightChanged)
    Q_PROPERTY(double pictureWidth READ PictureWidthValue CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* pages READ Pages CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* originalMarks READ OriginalMarks CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* changedMarks READ ChangedMarks CONSTANT)
    Q_PROPERTY(vantle::Command* chooseOriginalCommand READ ChooseOriginalCommand CONSTANT)
    Q_PROPERTY(vantle::Command* chooseChangedCommand READ ChooseChangedCommand CONSTANT)
    Q_PROPERTY(vantle::Command* swapCommand READ SwapCommand CONSTANT)
    Q_PROPERTY(vantle::Command* compareCommand READ CompareCommand CONSTANT)

public:
    // Display width of both pictures, in device-independent pixels; they are rendered at twice that.
    static constexpr double PictureWidth = 460.0;
    // Rectangles drawn per kind and side.
    static constexpr int MaxRectangles = 2000;

    // One rendered page: the picture, its display height at PictureWidth (not rounded) and the scale from
    // points to display pixels.
    struct Picture {
        QImage Bitmap;
        double Height = 0;
        double Scale = 0;
    };
    // A rectangle before it becomes a CompareOverlay.
    struct Rectangle {
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
        QString Kind;

        bool operator==(const Rectangle&) const = default;
    };

    // A null context or worker is an ArgumentNullException.
    ComparePageViewModel(VantleContext* context, std::shared_ptr<pdfengine::PdfWorkerClient> worker,
                         QObject* parent = nullptr);
    ~ComparePageViewModel() override;

    static QList<FileFilter> PdfFilter();

    const QString& OriginalPath() const { return originalPath_; }
    void SetOriginalPath(const QString& value);
    const QString& ChangedPath() const { return changedPath_; }
    void SetChangedPath(const QString& value);
    // The file name, or "Choose a PDF…" for no path.
    QString OriginalName() const { return NameOf(originalPath_); }
    QString ChangedName() const { return NameOf(changedPath_); }
    bool HasOriginal() const { return !originalPath_.isEmpty(); }
    bool HasChanged() const { return !changedPath_.isEmpty(); }
    bool IsBusy() const { return isBusy_; }
    const QString& Summary() const { return summary_; }
    bool HasResult() const { return !summary_.isEmpty(); }
    bool HasNoResult() const { return summary_.isEmpty(); }
    ComparePageItem* SelectedPage() const { return selectedPage_; }
    // Starts the display of the row (not awaited); nothing when it is already selected.
    void SetSelectedPage(ComparePageItem* value);
    const QImage& OriginalPicture() const { return originalPicture_; }
    const QImage& ChangedPicture() const { return changedPicture_; }
    QVariant OriginalPictureValue() const {
        return originalPicture_.isNull() ? QVariant() : QVariant(originalPicture_);
    }
    QVariant ChangedPictureValue() const {
        return changedPicture_.isNull() ? QVariant() : QVariant(changedPicture_);
    }
    bool HasOriginalPicture() const { return !originalPicture_.isNull(); }
    bool HasChangedPicture() const { return !changedPicture_.isNull(); }
    double OriginalHeight() const { return originalHeight_; }
    double ChangedHeight() const { return changedHeight_; }
    double PictureWidthValue() const { return PictureWidth; }

    QObjectListModel* Pages() { return &pages_; }
    ComparePageItem* PageAt(int index) const { return pages_.At<ComparePageItem>(index); }
    QObjectListModel* OriginalMarks() { return &originalMarks_; }
    QObjectListModel* ChangedMarks() { return &changedMarks_; }

    Command* ChooseOriginalCommand();
    Command* ChooseChangedCommand();
    Command* SwapCommand();
    Command* CompareCommand();

    QCoro::Task<> ChooseOriginal();
    QCoro::Task<> ChooseChanged();
    // Exchanges the two paths; nothing else changes.
    void Swap();
    bool CanSwap() const { return HasOriginal() || HasChanged(); }
    bool CanCompare() const { return HasOriginal() && HasChanged() && !isBusy_; }
    // One comparison run; none when it ended without a result (a cancelled or four refused password prompts,
    // or a failure, which a notice reports).
    QCoro::Task<std::optional<pdfengine::PdfComparison>> CompareAsync();
    // Shows the row's pictures and rectangles (none for null): only the latest display publishes.
    QCoro::Task<> ShowAsync(ComparePageItem* item);
    // Closes the documents of the last run.
    QCoro::Task<> CloseAsync();
    // Whether a display is still on its way (for tests).
    bool IsShowing() const { return showing_ > 0; }

    // The page at PictureWidth, rendered at twice that width. A page too tall for the worker's pixel bound is
    // rendered smaller, shown at the same size.
    static QCoro::Task<Picture> RenderAsync(std::shared_ptr<pdfengine::RemotePdfDocument> document, int page);
    // The pixel size of that picture for a page of the size.
    static std::pair<int, int> PicturePixels(const pdfengine::PdfPageSize& size);
    // The rectangles of the first MaxRectangles boxes (page points, y up) on a picture of the page height in
    // points at the scale, each a display pixel wider than its box on every side.
    static void Overlay(std::vector<Rectangle>& list, const std::vector<pdfengine::PdfBox>& boxes,
                        const QString& kind, double pageHeight, double scale);

    void OnLanguageChanged() override;

signals:
    void originalPathChanged();
    void changedPathChanged();
    void isBusyChanged();
    void summaryChanged();
    void selectedPageChanged();
    void originalPictureChanged();
    void changedPictureChanged();
    void originalHeightChanged();
    void changedHeightChanged();

private:
    static QString NameOf(const QString& path);
    void SetIsBusy(bool value);
    void SetSummary(const QString& value);
    void SetOriginalPicture(const QImage& value);
    void SetChangedPicture(const QImage& value);
    void SetOriginalHeight(double value);
    void SetChangedHeight(double value);
    void RaiseCommands();
    QCoro::Task<> Compare();
    QCoro::Task<std::optional<pdfengine::PdfComparison>> RunAsync();
    // Opens the file, asking for its password when needed; null when the user cancelled or four opens
    // were refused.
    QCoro::Task<std::shared_ptr<pdfengine::RemotePdfDocument>> OpenAsync(QString path);
    void ClearPages();
    void Publish(QObjectListModel& list, const std::vector<Rectangle>& rectangles);
    void Notify(const QString& message) const;

    VantleContext* context_;
    std::shared_ptr<pdfengine::PdfWorkerClient> worker_;
    std::shared_ptr<pdfengine::RemotePdfDocument> original_;
    std::shared_ptr<pdfengine::RemotePdfDocument> changed_;
    std::int32_t showVersion_ = 0;
    int showing_ = 0;

    QString originalPath_;
    QString changedPath_;
    bool isBusy_ = false;
    QString summary_;
    QPointer<ComparePageItem> selectedPage_;
    QImage originalPicture_;
    QImage changedPicture_;
    double originalHeight_ = 0;
    double changedHeight_ = 0;
    QObjectListModel pages_;
    QObjectListModel originalMarks_;
    QObjectListModel changedMarks_;
    std::shared_ptr<Command> chooseOriginalCommand_;
    std::shared_ptr<Command> chooseChangedCommand_;
    std::shared_ptr<Command> swapCommand_;
    std::shared_ptr<Command> compareCommand_;
};

}  // namespace vantle::pdfvantle
