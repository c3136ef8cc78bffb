// The organizer's two model types: a source (one document it opened in the worker) and a page card (one page
// of the arrangement, or a blank page). Cards belong to the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/pdf_page_plan.h"
#include "engine/pdf_page_size.h"
#include "engine/worker/remote_pdf_document.h"

namespace vantle::pdfvantle {

// One document the organizer holds open. Two sources are equal when they hold the very same worker document
// (identity, not the file) under the same name and kind.
struct OrganizerSource {
    std::shared_ptr<pdfengine::RemotePdfDocument> Document;
    // The name given by the caller, else the file name of the path.
    QString Name;
    // A working copy made by a page edit, not a file the user added.
    bool IsIntermediate = false;

    bool operator==(const OrganizerSource& other) const = default;
    QString ToString() const;
};

class OrganizerPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Cards come from the organizer.")
    Q_PROPERTY(int page READ Page CONSTANT)
    Q_PROPERTY(bool isBlank READ IsBlank CONSTANT)
    Q_PROPERTY(bool isEdited READ IsEdited CONSTANT)
    Q_PROPERTY(int turns READ Turns WRITE SetTurns NOTIFY turnsChanged)
    Q_PROPERTY(bool isTurned READ IsTurned NOTIFY isTurnedChanged)
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QImage thumbnail READ Thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(int position READ Position NOTIFY positionChanged)
    Q_PROPERTY(bool isDropTarget READ IsDropTarget WRITE SetIsDropTarget NOTIFY isDropTargetChanged)
    Q_PROPERTY(double thumbnailWidth READ ThumbnailWidthValue CONSTANT)
    Q_PROPERTY(double thumbnailHeight READ ThumbnailHeight NOTIFY thumbnailHeightChanged)
    Q_PROPERTY(QString label READ Label CONSTANT)

public:
    static constexpr double ThumbnailWidth = 132.0;
    static constexpr double MaxThumbnailHeight = 211.2;

    // A card of the source's page (no source: a blank page of that size).
    OrganizerPage(std::optional<OrganizerSource> source, int page, pdfengine::PdfPageSize size,
                  QObject* parent = nullptr);
    // A card of an edited page standing for `original`: its origin is the original's, and it counts as
    // edited.
    OrganizerPage(std::optional<OrganizerSource> source, int page, pdfengine::PdfPageSize size,
                  const OrganizerPage& original, QObject* parent = nullptr);

    const std::optional<OrganizerSource>& Source() const { return source_; }
    int Page() const { return page_; }
    const pdfengine::PdfPageSize& Size() const { return size_; }
    const std::optional<QString>& OriginName() const { return originName_; }
    int OriginPage() const { return originPage_; }
    bool IsEdited() const { return isEdited_; }
    bool IsBlank() const { return !source_.has_value(); }

    int Turns() const { return turns_; }
    // Kept in 0..3 (a value outside is brought into it).
    void SetTurns(int value);
    bool IsTurned() const { return turns_ % 4 != 0; }
    bool IsSelected() const { return isSelected_; }
    void SetIsSelected(bool value);
    const QImage& Thumbnail() const { return thumbnail_; }
    void SetThumbnail(QImage value);
    int ThumbnailTurns() const { return thumbnailTurns_; }
    void SetThumbnailTurns(int value) { thumbnailTurns_ = value; }
    int Position() const { return position_; }
    void SetPosition(int value);
    bool IsDropTarget() const { return isDropTarget_; }
    void SetIsDropTarget(bool value);

    double ThumbnailWidthValue() const { return ThumbnailWidth; }
    double ThumbnailHeight() const;
    // The size as shown: sides swapped for an odd number of turns.
    pdfengine::PdfPageSize DisplayedSize() const;
    // "Page 3 · report.pdf", or "Blank page".
    QString Label() const;

    // The card as one entry of a page plan over the sources (index by identity; -1 when not among them).
    pdfengine::PdfPagePlan ToPlan(const std::vector<OrganizerSource>& sources) const;
    // The index of the source holding the same worker document, or -1.
    static int IndexOf(const std::vector<OrganizerSource>& sources, const OrganizerSource& source);

    // When the thumbnail loop last saw the card on screen (a counter of the page model).
    std::uint64_t LastSeen() const { return lastSeen_; }
    void SetLastSeen(std::uint64_t value) { lastSeen_ = value; }

signals:
    void turnsChanged();
    void isTurnedChanged();
    void isSelectedChanged();
    void thumbnailChanged();
    void positionChanged();
    void isDropTargetChanged();
    void thumbnailHeightChanged();

private:
    std::optional<OrganizerSource> source_;
    int page_ = 0;
    pdfengine::PdfPageSize size_;
    std::optional<QString> originName_;
    int originPage_ = 0;
    bool isEdited_ = false;
    int turns_ = 0;
    bool isSelected_ = false;
    QImage thumbnail_;
    int thumbnailTurns_ = -1;
    int position_ = 0;
    bool isDropTarget_ = false;
    std::uint64_t lastSeen_ = 0;
};

}  // namespace vantle::pdfvantle
