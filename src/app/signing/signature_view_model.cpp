/*
 * Collects a signature in one of three ways, chosen by modeIndex_: strokes drawn on the pad, a
 * typed name or a picture file. Each mode keeps its own data, so switching loses nothing, and Use
 * turns the current mode's data into result_ before it asks the window to close. Changes that can
 * affect CanUse end in RaiseUse, which has the Use command check again. Picture files are read and
 * decoded in a pool job, and the members are set only after the await.
 */
#include "app/signing/signature_view_model.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <span>

#include "app/reader/mark_style.h"
#include "common/errors.h"
#include "core/async.h"
#include "app/reader/text_style.h"
#include "engine/creation/text_pdf_writer.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

// What reading a picture file gave: nothing when it is too large, else its bytes and the decoded picture
// (null when the bytes do not decode).
struct PictureFile {
    bool tooLarge = false;
    std::vector<std::uint8_t> bytes;
    QImage picture;
};

// Works on the pool, so it touches no member of the view model and returns everything by value. A
// file that cannot be opened or read throws, while one that is too large or does not decode
// returns normally.
PictureFile ReadPicture(const QString& path) {
    PictureFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw IOException(file.errorString().toStdString());
    if (file.size() > SignatureViewModel::MaxPictureBytes) {
        result.tooLarge = true;
        return result;
    }
    // No further than one byte past the limit: a file that grew since its size was read is still refused.
    const QByteArray bytes = file.read(SignatureViewModel::MaxPictureBytes + 1);
    // A failed read can return a short or empty array; without this check a disk error would pass
    // for bytes that are no picture.
    if (file.error() != QFileDevice::NoError) throw IOException(file.errorString().toStdString());
    if (bytes.size() > SignatureViewModel::MaxPictureBytes) {
        result.tooLarge = true;
        return result;
    }
    result.bytes.assign(bytes.begin(), bytes.end());
    result.picture = HandSignature::DecodePicture(result.bytes, SignatureViewModel::PictureWidth);
    return result;
}

}  // namespace

const FileFilter& SignatureViewModel::ImageFilter() {
    static const FileFilter filter{
        QStringLiteral("Images"),
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
         QStringLiteral("*.gif"), QStringLiteral("*.webp")}};
    return filter;
}

SignatureViewModel::SignatureViewModel(IDialogService& dialogs, QObject* parent)
    : DialogViewModel(parent), dialogs_(dialogs) {}

QString SignatureViewModel::HandFamily() {
    // The engine's handwriting face, so the preview shows the face the page will get.
    return TextStyle::InstalledFamily("Hand");
}

void SignatureViewModel::SetModeIndex(int value) {
    if (value == modeIndex_) return;
    modeIndex_ = value;
    emit modeIndexChanged();
    // The three flags are derived from modeIndex_ but have signals of their own, so bindings to
    // them go stale unless each is raised here.
    emit isDrawChanged();
    emit isTypeChanged();
    emit isImageChanged();
    RaiseUse();
}

// A stroke counts from two points on, so a click that was not dragged shows a dot but does not
// enable Use by itself.
bool SignatureViewModel::HasInk() const {
    return std::any_of(strokes_.begin(), strokes_.end(),
                       [](const QList<QPointF>& s) { return s.size() >= 2; });
}

void SignatureViewModel::SetTypedName(const QString& value) {
    if (value == typedName_) return;
    typedName_ = value;
    emit typedNameChanged();
    RaiseUse();
}

void SignatureViewModel::SetColorIndex(int value) {
    if (value == colorIndex_) return;
    colorIndex_ = value;
    emit colorIndexChanged();
    emit inkBrushChanged();
}

QColor SignatureViewModel::InkBrush() const {
    return MarkStyle::Brush(InkColor());
}

void SignatureViewModel::SetRemember(bool value) {
    if (value == remember_) return;
    remember_ = value;
    emit rememberChanged();
}

void SignatureViewModel::BeginStroke(double x, double y) {
    strokes_.append(QList<QPointF>{QPointF(x, y)});
    Redraw();
}

void SignatureViewModel::ExtendStroke(double x, double y) {
    // A move can arrive with no stroke to extend, for example after Clear in the middle of a drag,
    // and last() needs a list that is not empty.
    if (strokes_.isEmpty()) return;
    // A drag to (600, -5) is stored as (520, 0), so the line runs along the edge of the pad.
    strokes_.last().append(QPointF(std::clamp(x, 0.0, PadWidth), std::clamp(y, 0.0, PadHeight)));
    Redraw();
}

void SignatureViewModel::EndStroke() {
    RaiseUse();
}

// Rebuilds the whole path from strokes_, which holds the real data; the half-unit dot of a click
// exists only in ink_ and is not saved.
void SignatureViewModel::Redraw() {
    QPainterPath path;
    for (const QList<QPointF>& stroke : strokes_) {
        if (stroke.isEmpty()) continue;
        path.moveTo(stroke.front());
        // A click shows as a short dot drawn with the round caps.
        if (stroke.size() == 1) path.lineTo(stroke.front() + QPointF(0.5, 0));
        for (qsizetype i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i]);
    }
    ink_ = path;
    emit inkChanged();
    RaiseUse();
}

void SignatureViewModel::Clear() {
    strokes_.clear();
    ink_ = QPainterPath();
    emit inkChanged();
    RaiseUse();
}

// Sets the bytes and the decoded picture together, because CanUse needs both and Use writes the
// bytes with the picture's size. Both are in place before the signal, so a handler sees a matching
// pair.
void SignatureViewModel::SetPicture(QImage picture, std::optional<std::vector<std::uint8_t>> data) {
    pictureData_ = std::move(data);
    picture_ = std::move(picture);
    emit pictureChanged();
    RaiseUse();
}

// The path is taken by value so that the coroutine owns it across the await.
QCoro::Task<> SignatureViewModel::LoadPictureAsync(QString path) {
    auto reading = RunOnPool([path] { return ReadPicture(path); });
    PictureFile file = co_await reading;
    // A file that is too large leaves the earlier picture in place, unlike one that does not
    // decode.
    if (file.tooLarge) co_return;
    // Bytes that are no picture clear the picture: the placeholder shows again.
    if (file.picture.isNull())
        SetPicture(QImage(), std::nullopt);
    else
        SetPicture(std::move(file.picture), std::move(file.bytes));
}

QCoro::Task<> SignatureViewModel::ChoosePicture() {
    auto picking = dialogs_.OpenFilesAsync(vantle::Text("pdf.sign.image.choose"), false,
                                           QList<FileFilter>{ImageFilter()});
    const QStringList paths = co_await picking;
    if (paths.isEmpty()) co_return;
    auto loading = LoadPictureAsync(paths.front());
    co_await loading;
}

// Judges only the current mode's data, so ink left on the pad does not help a blank name. An index
// other than 0 and 1 counts as the picture mode, here and in Use.
bool SignatureViewModel::CanUse() const {
    if (modeIndex_ == 0) return HasInk();
    if (modeIndex_ == 1) return !typedName_.trimmed().isEmpty();
    return pictureData_.has_value() && !picture_.isNull();
}

// For example, 0.25 gives 2.5, then 2, then 0.2, while 0.75 gives 7.5, then 8, then 0.8.
double SignatureViewModel::RoundToTenth(double value) {
    // From 1e16 on a double has no fractional part left to round; infinities and NaN also pass
    // through unchanged.
    if (!std::isfinite(value) || std::abs(value) >= 1e16) return value;
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    return std::nearbyint(value * 10) / 10;
}

void SignatureViewModel::Use() {
    HandSignature signature;
    if (modeIndex_ == 0) {
        signature.Kind = "draw";
        std::vector<std::vector<double>> strokes;
        for (const QList<QPointF>& stroke : strokes_) {
            if (stroke.isEmpty()) continue;
            // Points are flattened to x, y pairs: a stroke from (1, 2) to (3, 4) becomes 1, 2, 3,
            // 4.
            std::vector<double>& numbers = strokes.emplace_back();
            for (const QPointF& point : stroke) {
                numbers.push_back(RoundToTenth(point.x()));
                numbers.push_back(RoundToTenth(point.y()));
            }
        }
        signature.Strokes = std::move(strokes);
        signature.Width = PadWidth;
        signature.Height = PadHeight;
        signature.Color = InkColor();
    } else if (modeIndex_ == 1) {
        signature.Kind = "type";
        signature.Text = typedName_.trimmed().toStdString();
        signature.Color = InkColor();
    } else {
        signature.Kind = "image";
        // The size is that of the picture as decoded for display, while Image gets the file's own
        // bytes.
        signature.Width = picture_.isNull() ? 0 : picture_.width();
        signature.Height = picture_.isNull() ? 0 : picture_.height();
        signature.Image = pictureData_;
    }
    // The result must be in place before the signal, since a handler may close the window and read
    // Result at once.
    result_ = std::move(signature);
    emit CloseRequested();
}

void SignatureViewModel::RaiseUse() {
    if (useCommand_) useCommand_->RaiseCanExecuteChanged();
}

// Made on the first call and then kept, so the CONSTANT property gives the same pointer on each
// read. The view model is the parent and deletes the command with itself. The other command
// getters work the same way.
Command* SignatureViewModel::ClearCommand() {
    if (!clearCommand_) clearCommand_ = new Command([this](const QVariant&) { Clear(); }, {}, this);
    return clearCommand_;
}

AsyncCommand* SignatureViewModel::ChoosePictureCommand() {
    if (!choosePictureCommand_)
        choosePictureCommand_ = new AsyncCommand([this](QVariant) { return ChoosePicture(); }, {}, this);
    return choosePictureCommand_;
}

Command* SignatureViewModel::UseCommand() {
    if (!useCommand_)
        useCommand_ = new Command([this](const QVariant&) { Use(); },
                                  [this](const QVariant&) { return CanUse(); }, this);
    return useCommand_;
}

Command* SignatureViewModel::CancelCommand() {
    // Leaves result_ alone, so it is still empty when the window closes.
    if (!cancelCommand_)
        cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
