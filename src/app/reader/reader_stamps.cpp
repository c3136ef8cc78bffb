// The reader's stamps: the six ready-made words and picture stamps of the user's own, armed on the placing
// tool and put on a page with one click as an ordinary mark (a text box or a picture). Pictures are measured
// by their header before anything is decoded and scaled down once, when they are chosen.
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PictureCodec;

namespace {

// The box a picture stamp fills at most, in points, keeping its proportions.
constexpr double StampBoxWidth = 180;
constexpr double StampBoxHeight = 120;

}  // namespace

std::vector<StampChoice> ReaderPageViewModel::ReadyMadeStamps() {
    return {
        StampChoice(QStringLiteral("pdf.stamp.approved"), 0xFF2E7D32u),
        StampChoice(QStringLiteral("pdf.stamp.reviewed"), 0xFF1565C0u),
        StampChoice(QStringLiteral("pdf.stamp.final"), 0xFF1565C0u),
        StampChoice(QStringLiteral("pdf.stamp.draft"), 0xFFEF6C00u),
        StampChoice(QStringLiteral("pdf.stamp.confidential"), 0xFFC62828u),
        StampChoice(QStringLiteral("pdf.stamp.notApproved"), 0xFFC62828u),
    };
}

QVariantList ReaderPageViewModel::StampList() const {
    QVariantList list;
    for (const StampChoice& choice : stamps_) list.append(QVariant::fromValue(choice));
    return list;
}

void ReaderPageViewModel::UseStamp(std::optional<StampChoice> choice) {
    if (!choice) return;
    PdfMark mark;
    mark.Kind = PdfMarkKind::TextBox;
    // The word as it reads now: a later change of language leaves an armed stamp as it was.
    mark.Text = choice->Text().toStdString();
    mark.Font = "Sans";
    mark.FontSize = 18;
    mark.Bold = true;
    mark.Color = choice->Color();
    mark.Border = choice->Color();
    mark.Fill = 0;
    BeginPlacingStamp(std::move(mark));
}

QCoro::Task<> ReaderPageViewModel::ChooseStampPicture() {
    QPointer<ReaderPageViewModel> self(this);
    const QStringList files = co_await context_->Dialogs().OpenFilesAsync(Text("pdf.stamp.picture.choose"),
                                                                          false, StampPictureFilter());
    if (!self || files.isEmpty()) co_return;
    const std::filesystem::path path = files.front().toStdString();
    auto reading = RunOnPool([path] { return ReadStampPicture(path); });
    StampPicture picture = co_await std::move(reading);
    if (!self) co_return;
    if (!picture.Usable) {
        Warn(Text("pdf.stamp.picture"), Text("pdf.stamp.picture.invalid"));
        co_return;
    }
    PdfMark mark;
    mark.Kind = PdfMarkKind::Image;
    mark.ImageData = std::make_shared<std::vector<std::uint8_t>>(std::move(picture.Bytes));
    // The rectangle carries the picture's size until the click gives it a place.
    mark.Left = 0;
    mark.Bottom = 0;
    mark.Right = picture.Width;
    mark.Top = picture.Height;
    BeginPlacingStamp(std::move(mark));
}

ReaderPageViewModel::StampPicture ReaderPageViewModel::ReadStampPicture(const std::filesystem::path& path) {
    StampPicture result;
    std::vector<std::uint8_t> bytes;
    try {
        std::error_code error;
        const std::uintmax_t length = std::filesystem::file_size(path, error);
        if (error || length > static_cast<std::uintmax_t>(StampPictureMaxBytes)) return result;
        // The limit again, in case the file grew since it was measured.
        const std::string read = ReadAllBytes(path, StampPictureMaxBytes);
        bytes.assign(read.begin(), read.end());
    } catch (const IOException&) {
        return result;
    } catch (const UnauthorizedAccessException&) {
        return result;
    }

    const auto size = PictureCodec::ReadSize(bytes);
    if (!size || size->Width <= 0 || size->Height <= 0) return result;
    // Refused by the header alone: such a picture is never decoded.
    if (size->Pixels() > PdfMark::MaxPicturePixels) return result;
    try {
        pdfengine::Picture decoded = PictureCodec::Decode(bytes, PdfMark::MaxPicturePixels);
        if (decoded.Width <= 0 || decoded.Height <= 0) return result;
        const int longer = std::max(decoded.Width, decoded.Height);
        if (longer <= StampPictureMaxSide) {
            result.Usable = true;
            result.Bytes = std::move(bytes);
            result.Width = decoded.Width;
            result.Height = decoded.Height;
            return result;
        }
        const double scale = static_cast<double>(StampPictureMaxSide) / longer;
        // Ties go to the even neighbour (the default rounding mode).
        const auto scaled = [scale](int side) {
            return std::max(1, static_cast<int>(std::nearbyint(side * scale)));
        };
        const std::span<const std::uint8_t> pixels(decoded.Bgra.get(), decoded.Stride() * decoded.Height);
        const auto resized = PictureCodec::Resize(pixels, decoded.Width, decoded.Height,
                                                  scaled(decoded.Width), scaled(decoded.Height));
        if (!resized) return result;
        result.Bytes = PictureCodec::EncodePng({resized->Bgra.get(), resized->Stride() * resized->Height},
                                               resized->Width, resized->Height, resized->Stride());
        result.Usable = true;
        result.Width = resized->Width;
        result.Height = resized->Height;
    } catch (const PdfException&) {
        // Not decodable, or the scaled picture could not be encoded.
        result = StampPicture{};
    }
    return result;
}

void ReaderPageViewModel::BeginPlacingStamp(PdfMark mark) {
    // Through Select, so that whatever waited on the placing tool before is dropped.
    if (tool_ == MarkTool::Signature) SetTool(MarkTool::Select);
    SetTool(MarkTool::Signature);
    pendingSignature_.reset();
    ReleasePendingCertificate();
    pendingStamp_ = std::move(mark);
    Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.stamp.place.title"),
           Text("pdf.stamp.place"));
}

QCoro::Task<bool> ReaderPageViewModel::PlaceStampAsync(PdfPageViewModel* page, double x, double y) {
    if (page == nullptr || !pendingStamp_ || !ViewIsUpright()) co_return false;
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    QPointer<ReaderPageViewModel> self(this);
    if (!tab) co_return false;
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !alive || !tab || !pendingStamp_) co_return false;

    PdfMark mark = pendingStamp_->Clone();
    mark.Id.clear();
    mark.Page = page->Index();
    const QPointF click = tab->ToPdf(*page, x, y);
    if (mark.Kind == PdfMarkKind::Image) {
        const double w = std::max(1.0, mark.Right);
        const double h = std::max(1.0, mark.Top);
        const double m = std::min(StampBoxWidth / w, StampBoxHeight / h);
        const double k = tab->PointsToDip();
        // The picture hangs right and down from the click, whatever the page's own turn.
        const QPointF corner = tab->ToPdf(*page, x + w * m * k, y + h * m * k);
        mark.Left = std::min(click.x(), corner.x());
        mark.Right = std::max(click.x(), corner.x());
        mark.Bottom = std::min(click.y(), corner.y());
        mark.Top = std::max(click.y(), corner.y());
    } else {
        // The engine fits a text box to its text with the top-left corner kept.
        mark.Left = mark.Right = click.x();
        mark.Bottom = mark.Top = click.y();
    }
    SetTool(MarkTool::Select);
    auto adding = AddMarkAsync(std::move(mark));
    co_return co_await std::move(adding);
}

}  // namespace vantle::pdfvantle
