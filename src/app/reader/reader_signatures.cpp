// The reader's hand signatures: the saved list (up to ten, kept on this computer), the create-signature
// dialog, arming a signature on the placing tool and the click that puts it on a page as an ordinary mark:
// an ink drawing, a typed name in the handwriting face, or a picture.
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/signing/signature_dialog.h"
#include "app/signing/signature_view_model.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;

namespace {

// The box a placed signature fills at most, in points: pictures are 170 wide and at most 96 high, drawings
// fit 170 by 64.
constexpr double SignatureWidth = 170;
constexpr double PictureMaxHeight = 96;
constexpr double DrawingMaxHeight = 64;
// The aspect of a picture whose size is not known.
constexpr double DefaultAspect = 0.4;
constexpr double TypedFontSize = 26;

}  // namespace

// The store is created on first use and then kept, so the data folder is looked up once and the
// returned reference stays good for later calls.
const SignatureStore& ReaderPageViewModel::SignatureFiles() {
    if (!signatureFiles_) signatureFiles_.emplace(SignatureStore::FolderIn(context_->Paths().Data()));
    return *signatureFiles_;
}

QVariantList ReaderPageViewModel::SavedSignatureList() const {
    QVariantList list;
    for (const HandSignature& signature : savedSignatures_) list.append(QVariant::fromValue(signature));
    return list;
}

void ReaderPageViewModel::SetHasSavedSignatures(bool value) {
    if (hasSavedSignatures_ == value) return;
    hasSavedSignatures_ = value;
    emit hasSavedSignaturesChanged();
}

// The flag goes up before the read, so a second call returns at once and cannot append the same
// signatures again.
void ReaderPageViewModel::LoadSignatures() {
    if (signaturesLoaded_) return;
    signaturesLoaded_ = true;
    std::vector<HandSignature> loaded = SignatureFiles().Load();
    for (HandSignature& signature : loaded) savedSignatures_.push_back(std::move(signature));
    emit savedSignaturesChanged();
    SetHasSavedSignatures(!savedSignatures_.empty());
}

QCoro::Task<> ReaderPageViewModel::CreateSignature() {
    QPointer<ReaderPageViewModel> self(this);
    auto* model = new SignatureViewModel(context_->Dialogs());
    {
        // The inner block destroys the dialog before its model is released below; the dialog works
        // on that model.
        SignatureDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    // The result and the choice are copied out first, because the model must not be used after
    // ReleaseWhenIdle. A dialog closed without a signature leaves the result empty.
    const std::optional<HandSignature> result = model->Result();
    const bool remember = model->Remember();
    model->ReleaseWhenIdle();
    if (!self || !result) co_return;
    if (remember) {
        // The stored list must be in memory before the new entry joins it, since SaveAsync is
        // given the whole list and would otherwise get the new signature alone.
        LoadSignatures();
        savedSignatures_.insert(savedSignatures_.begin(), *result);
        // New signatures go in at the front, so the oldest is at the end and drops out: with ten
        // saved, the eleventh pushes out the last.
        while (savedSignatures_.size() > static_cast<std::size_t>(SignatureStore::Max))
            savedSignatures_.pop_back();
        emit savedSignaturesChanged();
        SetHasSavedSignatures(!savedSignatures_.empty());
        // A failed write reaches the command; the new signature is not armed then.
        auto saving = SignatureFiles().SaveAsync(savedSignatures_);
        co_await std::move(saving);
        if (!self) co_return;
    }
    BeginPlacing(*result);
}

void ReaderPageViewModel::UseSignature(std::optional<HandSignature> signature) {
    if (signature) BeginPlacing(std::move(*signature));
}

QCoro::Task<> ReaderPageViewModel::ForgetSignature(std::optional<HandSignature> signature) {
    if (!signature) co_return;
    // Matched by Id, since the caller passes a copy and not the list's own entry. A signature no
    // longer in the list ends the call without a save or a signal.
    const auto found = std::find_if(savedSignatures_.begin(), savedSignatures_.end(),
                                    [&](const HandSignature& saved) { return saved.Id == signature->Id; });
    if (found == savedSignatures_.end()) co_return;
    savedSignatures_.erase(found);
    emit savedSignaturesChanged();
    SetHasSavedSignatures(!savedSignatures_.empty());
    auto saving = SignatureFiles().SaveAsync(savedSignatures_);
    co_await std::move(saving);
}

// Only one thing may wait for the click. PlaceSignatureAsync asks for a certificate first and a
// stamp second, so one left over here would be placed instead of this signature.
void ReaderPageViewModel::BeginPlacing(HandSignature signature) {
    SetTool(MarkTool::Signature);
    pendingStamp_.reset();
    ReleasePendingCertificate();
    pendingSignature_ = std::move(signature);
    Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.sign.place.title"),
           Text("pdf.sign.place"));
}

std::optional<PdfMark> ReaderPageViewModel::SignatureMark(const HandSignature& signature,
                                                          const PdfTabViewModel& tab,
                                                          const PdfPageViewModel& page, double x, double y) {
    // The number of view units in a point. Sizes below are in points, while x and y are view
    // positions, so a size is multiplied by k before it is added to them and mapped by ToPdf.
    const double k = tab.PointsToDip();
    const QPointF click = tab.ToPdf(page, x, y);
    PdfMark mark;
    mark.Page = page.Index();
    if (signature.IsTyped()) {
        mark.Kind = PdfMarkKind::TextBox;
        mark.Text = signature.Text.value_or(std::string());
        mark.Font = "Hand";
        mark.FontSize = TypedFontSize;
        mark.Color = signature.Color;
        // The engine fits a text box to its text with the top-left corner kept.
        mark.Left = mark.Right = click.x();
        mark.Bottom = mark.Top = click.y();
        return mark;
    }
    if (signature.IsImage() && signature.Image && !signature.Image->empty()) {
        // Height over width. Without a known size the default gives a box of 170 by 68, which is
        // under the height limit.
        const double aspect =
            signature.Width > 0 && signature.Height > 0 ? signature.Height / signature.Width : DefaultAspect;
        double w = SignatureWidth;
        double h = SignatureWidth * aspect;
        // A picture too tall at full width is shrunk with its aspect kept: 400 by 300 would give
        // 170 by 127.5, so it becomes 128 by 96.
        if (h > PictureMaxHeight) {
            h = PictureMaxHeight;
            w = PictureMaxHeight / aspect;
        }
        const QPointF corner = tab.ToPdf(page, x + w * k, y + h * k);
        mark.Kind = PdfMarkKind::Image;
        mark.ImageData = std::make_shared<std::vector<std::uint8_t>>(*signature.Image);
        // The view and the page count y in opposite directions, so the sides are sorted by value
        // and not taken from the click and the corner directly.
        mark.Left = std::min(click.x(), corner.x());
        mark.Right = std::max(click.x(), corner.x());
        mark.Bottom = std::min(click.y(), corner.y());
        mark.Top = std::max(click.y(), corner.y());
        return mark;
    }

    // A drawing (and any kind this program does not know): strokes of at least one point.
    std::vector<const std::vector<double>*> strokes;
    // A stroke is a flat list of x and y in turn, so two numbers make one point; shorter strokes
    // are left out. Only pointers are kept, which is fine while signature lives.
    if (signature.Strokes) {
        for (const auto& stroke : *signature.Strokes)
            if (stroke.size() >= 2) strokes.push_back(&stroke);
    }
    if (strokes.empty()) return std::nullopt;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const auto* stroke : strokes) {
        for (double value : HandSignature::Xs(*stroke)) {
            minX = std::min(minX, value);
            maxX = std::max(maxX, value);
        }
        for (double value : HandSignature::Ys(*stroke)) {
            minY = std::min(minY, value);
            maxY = std::max(maxY, value);
        }
    }
    // One scale for both directions keeps the proportions: a drawing of 340 by 100 gets min(0.5,
    // 0.64) = 0.5 and becomes 170 by 50. The lower bound of 1 avoids a division by zero for a dot
    // or a straight line.
    const double s =
        std::min(SignatureWidth / std::max(1.0, maxX - minX), DrawingMaxHeight / std::max(1.0, maxY - minY));
    mark.Kind = PdfMarkKind::Ink;
    mark.Color = signature.Color;
    // The pen width follows the scale within limits: 1.3 at scale 0.5, but 0.8 at 0.1 and 3.5 at
    // 2, so lines neither vanish nor turn into blots.
    mark.Width = std::clamp(2.6 * s, 0.8, 3.5);
    for (const auto* stroke : strokes) {
        std::vector<double> mapped;
        for (std::size_t i = 0; i + 1 < stroke->size(); i += 2) {
            // Taking off the minimum puts the top-left corner of the drawing's box at the click,
            // wherever it was drawn in the dialog.
            const QPointF point =
                tab.ToPdf(page, x + ((*stroke)[i] - minX) * s * k, y + ((*stroke)[i + 1] - minY) * s * k);
            mapped.push_back(point.x());
            mapped.push_back(point.y());
        }
        // A dot becomes a short stroke, so that it stays visible.
        if (mapped.size() == 2) {
            mapped.push_back(mapped[0] + 0.3);
            mapped.push_back(mapped[1]);
        }
        mark.Strokes.push_back(std::move(mapped));
    }
    return mark;
}

// One click handler for everything the signature tool can place: a pending certificate goes first,
// then a stamp, then a hand signature. The result is false when nothing was placed.
QCoro::Task<bool> ReaderPageViewModel::PlaceSignatureAsync(PdfPageViewModel* page, double x, double y) {
    if (HasPendingCertificate()) {
        auto placing = PlaceCertificateSignatureAsync(page, x, y);
        co_return co_await std::move(placing);
    }
    if (pendingStamp_) {
        auto placing = PlaceStampAsync(page, x, y);
        co_return co_await std::move(placing);
    }
    if (page == nullptr || !pendingSignature_ || !ViewIsUpright()) co_return false;
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    QPointer<ReaderPageViewModel> self(this);
    if (!tab) co_return false;
    // The click can be mapped to the page only once the page's geometry is there. The wait may
    // outlive the page, the tab or the pending signature, so all of them are checked again after
    // it.
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !alive || !tab || !pendingSignature_) co_return false;
    std::optional<PdfMark> mark = SignatureMark(*pendingSignature_, *tab, *page, x, y);
    if (!mark) co_return false;
    // The mark already holds all it needs, so placing can end here: one click places one
    // signature. A signature that gave no mark returned above and leaves the tool armed.
    SetTool(MarkTool::Select);
    auto adding = AddMarkAsync(std::move(*mark));
    co_return co_await std::move(adding);
}

}  // namespace vantle::pdfvantle
