// The model of the compress dialog: the level (Lossless, Balanced, Strong, Smallest), an optional target
// size, whether metadata goes too, and trials. A trial awaits the reader's compress function, which writes a
// new temporary copy of the document and gives its path and size; with a target it goes up the levels until
// one fits. The model owns the latest trial file until Discard deletes it or the reader places it; a preview
// function may cut the same crop out of the document and the trial, shown before and after.
//
// The reader makes the model with the file name, the file's size and its two functions, shows the dialog
// and, once the window has closed, reads SaveRequested, ResultPath and ResultText; then it calls Discard
// whatever the outcome, and releases the model with ReleaseWhenIdle: a trial still running when the window
// closed goes on (nothing is cancelled), and the file it ends with is deleted at once instead of kept, so no
// copy of the document is left behind.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "engine/operations/pdf_quality_preview.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"

namespace vantle::pdfvantle {

// One compressed copy: a new, complete PDF file and its size in bytes.
struct CompressTrial {
    QString Path;
    std::int64_t Size = 0;

    bool operator==(const CompressTrial&) const = default;
};

class CompressViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The compress dialog's model comes from the reader.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString originalText READ OriginalText CONSTANT)
    Q_PROPERTY(int levelIndex READ LevelIndex WRITE SetLevelIndex NOTIFY levelIndexChanged)
    Q_PROPERTY(bool removeMetadata READ RemoveMetadata WRITE SetRemoveMetadata NOTIFY removeMetadataChanged)
    Q_PROPERTY(QVariant targetMegabytes READ TargetMegabytesValue WRITE SetTargetMegabytesValue NOTIFY
                   targetMegabytesChanged)
    Q_PROPERTY(bool isWorking READ IsWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool hasResult READ HasResult NOTIFY hasResultChanged)
    Q_PROPERTY(QString resultText READ ResultText NOTIFY resultTextChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(QImage previewBefore READ PreviewBefore NOTIFY previewBeforeChanged)
    Q_PROPERTY(QImage previewAfter READ PreviewAfter NOTIFY previewAfterChanged)
    Q_PROPERTY(bool hasPreview READ HasPreview NOTIFY hasPreviewChanged)
    Q_PROPERTY(bool noPictures READ NoPictures NOTIFY noPicturesChanged)
    Q_PROPERTY(QString previewCaption READ PreviewCaption NOTIFY previewCaptionChanged)
    Q_PROPERTY(vantle::AsyncCommand* tryCommand READ TryCommand CONSTANT)
    Q_PROPERTY(vantle::Command* saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // Writes a compressed copy at the level (0 to 3, as PdfCompression) into a new file the model then owns;
    // fails with a PdfException whose message is fit to show. The model never asks it to stop.
    using CompressFunction = std::function<QCoro::Task<CompressTrial>(std::int32_t level, bool removeMetadata,
                                                                      std::stop_token stop)>;
    // The before/after crop of the document and of a trial file. The model never asks it to stop.
    using PreviewFunction =
        std::function<QCoro::Task<pdfengine::PdfQualityPreview>(QString path, std::stop_token stop)>;

    // The preview function may be empty: then no preview is shown.
    CompressViewModel(QString name, std::int64_t originalSize, CompressFunction compress,
                      PreviewFunction preview = {}, QObject* parent = nullptr);
    // Deletes a trial file still held.
    ~CompressViewModel() override;

    // A byte count for display: whole kilobytes below 1 MiB ("1024 KB"), else megabytes with one decimal
    // ("1.0 MB"), in the culture of the interface (the batch page writes its sizes so too).
    static QString Size(std::int64_t bytes);

    const QString& Name() const { return name_; }
    std::int64_t OriginalSize() const { return originalSize_; }
    QString OriginalText() const { return Size(originalSize_); }
    int LevelIndex() const { return levelIndex_; }
    // Any change discards the trial result.
    void SetLevelIndex(int value);
    bool RemoveMetadata() const { return removeMetadata_; }
    void SetRemoveMetadata(bool value);
    // Megabytes of 1,048,576 bytes; none or 0 for no target. A change keeps the trial result.
    const std::optional<double>& TargetMegabytes() const { return targetMegabytes_; }
    void SetTargetMegabytes(std::optional<double> value);
    QVariant TargetMegabytesValue() const;
    void SetTargetMegabytesValue(const QVariant& value);
    bool IsWorking() const { return working_; }
    // The current trial file; empty for none.
    const QString& ResultPath() const { return resultPath_; }
    std::int64_t ResultSize() const { return resultSize_; }
    bool HasResult() const { return !resultPath_.isEmpty() && resultSize_ > 0; }
    QString ResultText() const;
    const QString& Problem() const { return problem_; }
    bool HasProblem() const { return !problem_.isEmpty(); }
    // Set by the save command; never announced.
    bool SaveRequested() const { return saveRequested_; }
    const QImage& PreviewBefore() const { return previewBefore_; }
    const QImage& PreviewAfter() const { return previewAfter_; }
    bool HasPreview() const { return !previewBefore_.isNull(); }
    bool NoPictures() const { return noPictures_; }
    const QString& PreviewCaption() const { return previewCaption_; }

    AsyncCommand* TryCommand();
    Command* SaveCommand();
    Command* CancelCommand();

    // One trial, from LevelIndex up to the first level that meets the target (only LevelIndex without one).
    // A PdfException becomes Problem; any other failure passes on. IsWorking is false again on every path.
    QCoro::Task<> Try();
    // Deletes the trial file (quietly: a file already gone or that cannot be deleted is forgotten all the
    // same) and clears the preview. Problem stays.
    void Discard();
    void ClearPreview();
    // Fills the preview for the trial file, unless the trial was discarded or replaced meanwhile. An engine,
    // I/O, invalid-data or argument failure (pictures that do not decode too) leaves it empty; others pass
    // on.
    QCoro::Task<> ShowPreviewAsync(QString path);

    void OnClosed() override { closed_ = true; }

signals:
    void levelIndexChanged();
    void removeMetadataChanged();
    void targetMegabytesChanged();
    void isWorkingChanged();
    void hasResultChanged();
    void resultTextChanged();
    void problemChanged();
    void hasProblemChanged();
    void previewBeforeChanged();
    void previewAfterChanged();
    void hasPreviewChanged();
    void noPicturesChanged();
    void previewCaptionChanged();

private:
    void SetIsWorking(bool value);
    void SetResultSize(std::int64_t value);
    void SetProblem(const QString& value);
    void SetPreviewBefore(const QImage& value);
    void SetPreviewAfter(const QImage& value);
    void SetNoPictures(bool value);
    void SetPreviewCaption(const QString& value);
    bool CanSave() const { return !working_ && HasResult(); }

    const QString name_;
    const std::int64_t originalSize_;
    CompressFunction compress_;
    PreviewFunction preview_;
    int levelIndex_ = 1;
    bool removeMetadata_ = false;
    std::optional<double> targetMegabytes_;
    bool working_ = false;
    QString resultPath_;
    std::int64_t resultSize_ = 0;
    // The level that made the current result; -1 before the first.
    int resultLevel_ = -1;
    QString problem_ = QStringLiteral("");
    bool saveRequested_ = false;
    QImage previewBefore_;
    QImage previewAfter_;
    bool noPictures_ = false;
    QString previewCaption_ = QStringLiteral("");
    bool closed_ = false;

    AsyncCommand* tryCommand_ = nullptr;
    Command* saveCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
