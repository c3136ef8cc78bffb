/*
 * Runs compression trials as coroutines over two injected functions and keeps at most one trial
 * file on disk. Try climbs the levels, replaces the held file after each finished trial and ends
 * with ShowPreviewAsync for the file it kept. A changed level or metadata choice goes through
 * Discard, so a shown result matches the options. Path, size and level of the result belong
 * together, and both commands follow the working flag. Save only sets a flag and asks for the
 * window to close, leaving the file held.
 */
#include "app/security/compress_view_model.h"

#include <QFile>
#include <algorithm>
#include <limits>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

constexpr std::int32_t SmallestLevel = 3;
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

// The size is checked before the cast because loadFromData takes an int length. Throwing on bad
// data lets ShowPreviewAsync treat it like its other preview failures and clear the pictures.
QImage DecodePng(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        throw InvalidDataException("The preview picture could not be read.");
    }
    return image;
}

}  // namespace

CompressViewModel::CompressViewModel(QString name, std::int64_t originalSize, CompressFunction compress,
                                     PreviewFunction preview, QObject* parent)
    : DialogViewModel(parent),
      name_(std::move(name)),
      originalSize_(originalSize),
      compress_(std::move(compress)),
      preview_(std::move(preview)) {
    // Checked here because calling an empty std::function would throw only later, inside the first
    // trial. An empty preview_ is allowed and tested before use.
    if (!compress_) throw ArgumentNullException("compress");
}

CompressViewModel::~CompressViewModel() {
    // Deletes the file directly: Discard would also emit change signals from an object being
    // destroyed.
    if (!resultPath_.isEmpty()) QFile::remove(resultPath_);
}

QString CompressViewModel::Size(std::int64_t bytes) {
    // 512,000 bytes / 1024 gives "500 KB"; 1,572,864 bytes take the next line and give 1.5 MB.
    if (bytes < 1048576) return FormatFixed(static_cast<double>(bytes) / 1024.0, 0) + QStringLiteral(" KB");
    return FormatFixed(static_cast<double>(bytes) / 1024.0 / 1024.0, 1) + QStringLiteral(" MB");
}

void CompressViewModel::SetLevelIndex(int value) {
    if (value == levelIndex_) return;
    levelIndex_ = value;
    // Runs before the signals, so a handler that reads the result already finds none.
    Discard();
    emit levelIndexChanged();
    emit hasResultChanged();
}

void CompressViewModel::SetRemoveMetadata(bool value) {
    if (value == removeMetadata_) return;
    removeMetadata_ = value;
    Discard();
    emit removeMetadataChanged();
}

void CompressViewModel::SetTargetMegabytes(std::optional<double> value) {
    if (SameNumber(value, targetMegabytes_)) return;
    // Try reads the target once at its start, so a change during a trial counts from the next one.
    targetMegabytes_ = value;
    emit targetMegabytesChanged();
}

QVariant CompressViewModel::TargetMegabytesValue() const {
    return ToQmlNumber(targetMegabytes_);
}

void CompressViewModel::SetTargetMegabytesValue(const QVariant& value) {
    SetTargetMegabytes(FromQmlNumber(value));
}

void CompressViewModel::SetIsWorking(bool value) {
    if (value == working_) return;
    working_ = value;
    emit isWorkingChanged();
    // The commands are made on first use and may still be null here.
    if (tryCommand_) tryCommand_->RaiseCanExecuteChanged();
    if (saveCommand_) saveCommand_->RaiseCanExecuteChanged();
}

void CompressViewModel::SetResultSize(std::int64_t value) {
    if (value == resultSize_) return;
    resultSize_ = value;
    emit hasResultChanged();
    emit resultTextChanged();
    if (saveCommand_) saveCommand_->RaiseCanExecuteChanged();
}

void CompressViewModel::SetProblem(const QString& value) {
    if (value == problem_) return;
    const bool had = HasProblem();
    problem_ = value;
    emit problemChanged();
    // Announced only when the text goes from empty to filled or back, not when one message
    // replaces another.
    if (had != HasProblem()) emit hasProblemChanged();
}

void CompressViewModel::SetPreviewBefore(const QImage& value) {
    // Only two null images count as equal; pictures are not compared, so setting a real one always
    // announces.
    if (value.isNull() && previewBefore_.isNull()) return;
    const bool had = HasPreview();
    previewBefore_ = value;
    emit previewBeforeChanged();
    if (had != HasPreview()) emit hasPreviewChanged();
}

void CompressViewModel::SetPreviewAfter(const QImage& value) {
    if (value.isNull() && previewAfter_.isNull()) return;
    previewAfter_ = value;
    emit previewAfterChanged();
}

void CompressViewModel::SetNoPictures(bool value) {
    if (value == noPictures_) return;
    noPictures_ = value;
    emit noPicturesChanged();
}

void CompressViewModel::SetPreviewCaption(const QString& value) {
    if (value == previewCaption_) return;
    previewCaption_ = value;
    emit previewCaptionChanged();
}

QString CompressViewModel::ResultText() const {
    if (!HasResult()) return QStringLiteral("");
    const double saving =
        originalSize_ > 0 ? 1.0 - static_cast<double>(resultSize_) / static_cast<double>(originalSize_) : 0.0;
    const QString level = Text(QStringLiteral("pdf.compress.level.") + QString::number(resultLevel_));
    // An original of 1,000,000 bytes and a copy of 750,000 save 0.25, shown as 25. A saving of
    // 0.1% or less, or a copy larger than the original (negative saving), gets the no-gain text.
    if (saving > 0.001)
        return Format("pdf.compress.result", Size(resultSize_), FormatFixed(saving * 100, 0), level);
    return Format("pdf.compress.noGain", Size(resultSize_), level);
}

QCoro::Task<> CompressViewModel::Try() {
    SetIsWorking(true);
    SetProblem(QStringLiteral(""));
    try {
        std::optional<std::int64_t> target;
        if (targetMegabytes_ && *targetMegabytes_ > 0) {
            // Cut toward zero; a target beyond any file size is no limit at all.
            const double bytes = *targetMegabytes_ * BytesPerMegabyte;
            // 9.0e18 lies a little below the largest std::int64_t, about 9.22e18; casting a double
            // outside that range would be undefined behaviour.
            target =
                bytes >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(bytes);
        }
        // With level 1 and a target of 2 MB (2,097,152 bytes), a copy of 3,000,000 bytes misses,
        // so level 2 runs; if that gives 2,000,000 the loop stops there. A negative index starts
        // at 0.
        for (std::int32_t level = std::max(levelIndex_, 0); level <= SmallestLevel; ++level) {
            // Started in a statement of its own: GCC 12 destroys temporaries of a co_await expression twice.
            auto compressing = compress_(level, removeMetadata_, std::stop_token());
            const CompressTrial trial = co_await std::move(compressing);
            if (closed_) {
                // The window has gone: nobody will place or discard this copy.
                QFile::remove(trial.Path);
                break;
            }
            // The previous copy goes only once the new one exists, so a failure at a higher level
            // leaves the last finished copy in place beside the problem text.
            Discard();
            // Path and level are set before the size, because SetResultSize emits signals whose
            // readers use all three.
            resultPath_ = trial.Path;
            resultLevel_ = level;
            SetResultSize(trial.Size);
            if (!target || trial.Size <= *target) break;
            // The smallest copy is kept and can still be saved although it misses the target.
            if (level == SmallestLevel) SetProblem(Text("pdf.compress.targetMissed"));
        }
        // The level named in the line may have changed while the size did not.
        emit resultTextChanged();
        if (!closed_ && !resultPath_.isEmpty()) {
            auto showing = ShowPreviewAsync(resultPath_);
            co_await std::move(showing);
        }
    } catch (const pdfengine::PdfException& failure) {
        SetProblem(QString::fromStdString(failure.what()));
    } catch (...) {
        // Failures other than PdfException leave the coroutine here, so the flag must be reset
        // before the rethrow.
        SetIsWorking(false);
        throw;
    }
    SetIsWorking(false);
}

// A repeated call finds no path and an empty preview, and so announces nothing.
void CompressViewModel::Discard() {
    if (!resultPath_.isEmpty()) {
        QFile::remove(resultPath_);
        // With the path gone a result can only have had a size, whose change announces it.
        resultPath_.clear();
        SetResultSize(0);
    }
    ClearPreview();
}

void CompressViewModel::ClearPreview() {
    SetPreviewBefore(QImage());
    SetPreviewAfter(QImage());
    SetNoPictures(false);
    SetPreviewCaption(QStringLiteral(""));
}

// The path is taken by value: Try passes resultPath_, which Discard can clear during the await. A
// reference would follow that change and defeat the comparison below.
QCoro::Task<> CompressViewModel::ShowPreviewAsync(QString path) {
    ClearPreview();
    if (!preview_) co_return;
    try {
        auto previewing = preview_(path, std::stop_token());
        const pdfengine::PdfQualityPreview answer = co_await std::move(previewing);
        // Discarded or replaced meanwhile: the answer is about a file the model no longer has.
        if (resultPath_ != path) co_return;
        if (!answer.HasPicture) {
            SetNoPictures(true);
            co_return;
        }
        // Both pictures are decoded before either is set, so a bad second one never leaves half a
        // preview.
        const QImage before = DecodePng(answer.Before);
        const QImage after = DecodePng(answer.After);
        SetPreviewBefore(before);
        SetPreviewAfter(after);
        SetPreviewCaption(Format("pdf.compress.preview.caption", answer.Page + 1));
    } catch (const pdfengine::PdfException&) {
        ClearPreview();
    } catch (const IOException&) {
        ClearPreview();
    } catch (const InvalidDataException&) {
        ClearPreview();
    } catch (const ArgumentException&) {
        ClearPreview();
    }
}

AsyncCommand* CompressViewModel::TryCommand() {
    if (!tryCommand_) {
        tryCommand_ = new AsyncCommand([this](QVariant) { return Try(); },
                                       [this](const QVariant&) { return !working_; }, this);
    }
    return tryCommand_;
}

Command* CompressViewModel::SaveCommand() {
    if (!saveCommand_) {
        saveCommand_ = new Command(
            [this](const QVariant&) {
                if (!CanSave()) return;
                // Set before the signal, so whoever reacts to the close already sees the request.
                saveRequested_ = true;
                emit CloseRequested();
            },
            [this](const QVariant&) { return CanSave(); }, this);
    }
    return saveCommand_;
}

Command* CompressViewModel::CancelCommand() {
    // Deletes nothing itself; a trial file stays held until Discard or the destructor.
    if (!cancelCommand_)
        cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
