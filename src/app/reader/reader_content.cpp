// Content editing: in its mode the Select tool chooses what the page itself draws (a text run or a picture)
// or a link annotation over it, asking the worker what lies under the pointer. Every change to the selection
// (moved, deleted, new text, new picture, link removed) and every new link drawn with the Link tool is one
// edit record through the mark-saving step, so one undo step; the worker refuses an edit whose object is no
// longer where it was listed.
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/worker/pdf_tool_json.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfContentAction;
using pdfengine::PdfContentEdit;
using pdfengine::PdfContentObject;
using pdfengine::PdfException;
using pdfengine::PdfLinkInfo;
using pdfengine::PdfPageArgs;
using pdfengine::PdfTextEditMode;
using pdfengine::PdfWorkerException;

namespace {

namespace ToolJson = pdfengine::PdfToolJson;

// How far (points) beside a text or picture a press still selects it; links take exact hits.
constexpr double ObjectSlack = 2.0;
// The smallest link area the reader draws, each side in points.
constexpr double LinkMinSide = 4.0;

// The frame of a listed rectangle: content is moved, never resized, so it has no handles.
MarkFrame FrameOfBox(const PdfTabViewModel& tab, const PdfPageViewModel& page, double left, double bottom,
                     double right, double top) {
    // The box goes in as left, bottom, right, top in page points and comes out as left, top,
    // width, height in the view, so the field order changes here.
    const PageHighlight box = tab.Map(page, false, {left, bottom, right, top});
    return {box.Left, box.Top, box.Width, box.Height, false};
}

// The reverse of PdfTextEditModeName, found by trying each mode, so the names are spelled in one
// place only. A new mode must be added to this list, or its name ends in the exception, which
// SetContentTextAsync reports as a failed edit.
PdfTextEditMode ParseTextEditMode(const std::string& name) {
    for (PdfTextEditMode mode :
         {PdfTextEditMode::InPlace, PdfTextEditMode::StandardFont, PdfTextEditMode::Unsupported}) {
        if (pdfengine::PdfTextEditModeName(mode) == name) return mode;
    }
    throw ArgumentException("'" + name + "' is not a text edit mode.");
}

}  // namespace

// Content editing and field editing exclude each other, so entering this mode leaves the other.
// The mark selection is dropped both on entering and on leaving.
void ReaderPageViewModel::SetIsEditingContent(bool value) {
    if (isEditingContent_ == value) return;
    isEditingContent_ = value;
    if (value) {
        SetTool(MarkTool::Select);
        SetIsEditingFields(false);
    }
    ClearMarkSelection();
    emit isEditingContentChanged();
}

// Replaces the whole content selection: page, object and link change together here. Callers pass
// an object or a link, not both, and neither of them to clear. The page is kept only while one of
// the two is set, so a null contentPage_ means that nothing is selected.
void ReaderPageViewModel::SetContentSelection(PdfPageViewModel* page, std::optional<PdfContentObject> content,
                                              std::optional<PdfLinkInfo> link) {
    // The old frame must go while contentPage_ still names the old page; after the assignment
    // below it could no longer be reached and would stay drawn.
    if (contentPage_ && (selectedContent_ || selectedLink_)) contentPage_->SetFrame(std::nullopt);
    // Without these two calls each selection would add another pair of connections, and one zoom
    // step would redraw the frame once for every earlier selection.
    disconnect(contentZoom_);
    disconnect(contentTurn_);
    contentPage_ = content || link ? page : nullptr;
    // Both comparisons are made before the moves overwrite the old values, and both members are
    // set before the first signal, so a handler sees the final state. Going from a text to a link
    // raises both groups of signals.
    const bool contentChanged = selectedContent_ != content;
    const bool linkChanged = selectedLink_ != link;
    selectedContent_ = std::move(content);
    selectedLink_ = std::move(link);
    if (contentChanged) {
        emit selectedContentChanged();
        emit selectedItemChanged();
        RaiseCommands(CommandTrigger::SelectedContent);
    }
    if (linkChanged) {
        emit selectedLinkChanged();
        emit selectedItemChanged();
        RaiseCommands(CommandTrigger::SelectedLink);
    }
    // A cleared selection ends here, with its frame and connections already removed.
    if (!contentPage_) return;
    PdfTabViewModel* tab = contentPage_->Owner();
    if (tab == nullptr) return;
    // The frame follows the tab's zoom and turn while the selection lasts.
    const auto reframe = [this] {
        // The lambda reads the current members instead of capturing the object, so it tests again
        // that the page and its tab still exist.
        if (!contentPage_) return;
        const PdfTabViewModel* owner = contentPage_->Owner();
        if (owner == nullptr) return;
        if (selectedContent_) {
            const PdfContentObject& o = *selectedContent_;
            contentPage_->SetFrame(FrameOfBox(*owner, *contentPage_, o.Left, o.Bottom, o.Right, o.Top));
        } else if (selectedLink_) {
            const PdfLinkInfo& l = *selectedLink_;
            contentPage_->SetFrame(FrameOfBox(*owner, *contentPage_, l.Left, l.Bottom, l.Right, l.Top));
        }
    };
    // The first call draws the frame at once; the connections only redraw it on later changes.
    reframe();
    contentZoom_ = connect(tab, &PdfTabViewModel::zoomChanged, this, reframe);
    contentTurn_ = connect(tab, &PdfTabViewModel::rotationChanged, this, reframe);
}

void ReaderPageViewModel::ClearContentSelection() {
    if (contentPage_ || selectedContent_ || selectedLink_)
        SetContentSelection(nullptr, std::nullopt, std::nullopt);
}

// Finds what lies under a point given in view coordinates. Links are asked for first and a hit
// ends the search, so a link over a picture wins and the content objects are not even listed. The
// result is true only when something was selected.
QCoro::Task<bool> ReaderPageViewModel::SelectContentAtAsync(PdfPageViewModel* page, double x, double y) {
    ClearMarkSelection();
    if (page == nullptr) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return false;
    // The page's geometry has to be there before ToPdf can map the point. During the wait the
    // page, the tab or this object may go, hence the four tests that follow.
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !alive || !tab || !tab->Document()) co_return false;
    const QPointF point = tab->ToPdf(*page, x, y);
    const double px = point.x();
    const double py = point.y();
    // The second field carries an object index when SetContentTextAsync asks about one object. A
    // listing is about the whole page, so it is -1 here.
    const PdfPageArgs args{page->Index(), -1, {}};
    std::vector<PdfLinkInfo> links;
    std::vector<PdfContentObject> objects;
    try {
        auto listing = vantle::pdfvantle::RunToolAsync(tab->Document(), "links", args, &ToolJson::ReadLinks);
        links = co_await std::move(listing);
        if (!self || !alive) co_return false;
        // The last link listed lies on top; its edges count.
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            if (link->Left <= px && px <= link->Right && link->Bottom <= py && py <= link->Top) {
                SetContentSelection(page, std::nullopt, *link);
                co_return true;
            }
        }
        // The tab was last tested before the link listing was awaited, and its document is needed
        // again now.
        if (!tab) co_return false;
        auto reading = vantle::pdfvantle::RunToolAsync(tab->Document(), "content-objects", args,
                                                       &ToolJson::ReadContentObjects);
        objects = co_await std::move(reading);
    } catch (const PdfException&) {
        co_return false;
    } catch (const PdfWorkerException&) {
        co_return false;
    } catch (const ObjectDisposedException&) {
        // The tab closed meanwhile.
        co_return false;
    }
    if (!self || !alive) co_return false;
    std::vector<const PdfContentObject*> hits;
    for (const PdfContentObject& o : objects) {
        if (o.Kind != "text" && o.Kind != "image") continue;
        // The slack widens the box on all four sides. With a right edge at 100, a press at 102
        // still hits and one at 102.5 misses.
        if (o.Left - ObjectSlack <= px && px <= o.Right + ObjectSlack && o.Bottom - ObjectSlack <= py &&
            py <= o.Top + ObjectSlack) {
            // The hits point into the objects vector, which must stay unchanged until the chosen
            // one is copied into the selection below.
            hits.push_back(&o);
        }
    }
    if (hits.empty()) co_return false;
    // The smallest object under the point is the one the user aimed at; equal areas keep the list order.
    const auto area = [](const PdfContentObject* o) { return (o->Right - o->Left) * (o->Top - o->Bottom); };
    // A text of 50 by 10 points (area 500) on a picture of 200 by 100 (area 20000) comes first, so
    // the text can be chosen although the picture covers the same point.
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const auto* a, const auto* b) { return area(a) < area(b); });
    SetContentSelection(page, *hits.front(), std::nullopt);
    co_return true;
}

// Builds a record from the current selection, so callers must call it before they clear that
// selection. Index and box repeat what the worker listed, which lets it notice that the object has
// changed place. With no object selected, only the page and the action are filled in.
std::shared_ptr<PdfContentEdit> ReaderPageViewModel::ContentEdit(PdfContentAction action) const {
    const int page = contentPage_ ? contentPage_->Index() : 0;
    auto edit = std::make_shared<PdfContentEdit>(page);
    edit->Action = action;
    if (selectedContent_) {
        const PdfContentObject& o = *selectedContent_;
        edit->Index = o.Index;
        edit->Box = {o.Left, o.Bottom, o.Right, o.Top};
    }
    return edit;
}

QCoro::Task<bool> ReaderPageViewModel::MoveSelectedContentAsync(double dx, double dy) {
    // The drag is measured in view units: 0.4 across and 0.5 down add up to 0.9 and count as a
    // click, while 1 across and 0 down is a move.
    if (!selectedContent_ || !contentPage_ || std::abs(dx) + std::abs(dy) < 1) co_return false;
    const PdfTabViewModel* tab = contentPage_->Owner();
    if (tab == nullptr) co_return false;
    // Through the page's mapping, so that zoom and the view's turn count.
    const QPointF offset = tab->ToPdf(*contentPage_, dx, dy) - tab->ToPdf(*contentPage_, 0, 0);
    std::shared_ptr<PdfContentEdit> edit = ContentEdit(PdfContentAction::Move);
    edit->Dx = offset.x();
    edit->Dy = offset.y();
    // The page number comes from the record, because clearing the selection sets contentPage_ to
    // null.
    const int page = edit->Page;
    ClearContentSelection();
    PdfEditList edits{edit};
    auto saving = SaveMarksAsync(std::move(edits), page, std::nullopt);
    co_return co_await std::move(saving);
}

QCoro::Task<bool> ReaderPageViewModel::DeleteSelectedContentAsync() {
    if (!contentPage_ || (!selectedLink_ && !selectedContent_)) co_return false;
    std::shared_ptr<PdfContentEdit> edit;
    // A link is deleted by its annotation index and carries no box, while a text or picture goes
    // through ContentEdit with its index and box.
    if (selectedLink_) {
        edit = std::make_shared<PdfContentEdit>(contentPage_->Index());
        edit->Action = PdfContentAction::DeleteLink;
        edit->Index = selectedLink_->AnnotIndex;
    } else {
        edit = ContentEdit(PdfContentAction::Delete);
    }
    const int page = edit->Page;
    ClearContentSelection();
    PdfEditList edits{edit};
    auto saving = SaveMarksAsync(std::move(edits), page, std::nullopt);
    co_return co_await std::move(saving);
}

QCoro::Task<> ReaderPageViewModel::EditContentText() {
    if (!IsTextContentSelected() || !contentPage_) co_return;
    const QPointer<ReaderPageViewModel> self(this);
    // The text is set on the object the prompt showed, whatever is selected when it closes.
    const QPointer<PdfPageViewModel> page(contentPage_);
    // This is a copy, because the selection may be replaced or cleared while the prompt is open.
    const PdfContentObject content = *selectedContent_;
    auto asking =
        context_->Dialogs().PromptAsync(Text("pdf.content.editText"), Text("pdf.content.editText.message"),
                                        QString::fromStdString(content.Text).trimmed());
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !page || !answer) co_return;
    auto setting = SetContentTextAsync(page, content, *answer);
    co_await std::move(setting);
}

// Asks the worker how the object's font can take the new text before anything is changed. InPlace
// saves without a notice, StandardFont saves and then tells the user about the font, and
// Unsupported warns and saves nothing. Empty or blank text is refused, so this is no way to delete
// an object.
QCoro::Task<bool> ReaderPageViewModel::SetContentTextAsync(PdfPageViewModel* page, PdfContentObject content,
                                                           QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || page == nullptr) co_return false;
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab || !tab->Document()) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    const int index = page->Index();
    PdfTextEditMode mode = PdfTextEditMode::Unsupported;
    // The exception is only stored in the handlers and shown after the test that this object still
    // exists, since the notice needs it.
    std::exception_ptr failure;
    try {
        auto asking = vantle::pdfvantle::RunToolAsync(
            tab->Document(), "text-edit-mode", PdfPageArgs{index, content.Index, trimmed.toStdString()},
            &ToolJson::ReadPageArgs);
        const PdfPageArgs answer = co_await std::move(asking);
        mode = ParseTextEditMode(answer.Text);
    } catch (const PdfException&) {
        failure = std::current_exception();
    } catch (const PdfWorkerException&) {
        failure = std::current_exception();
    } catch (const ArgumentException&) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        NotifyFailure(Text("pdf.content.failed"), failure);
        co_return false;
    }
    const QString font = QString::fromStdString(content.FontName);
    if (mode == PdfTextEditMode::Unsupported) {
        Warn(Text("pdf.content.fontMissing.title"), Format("pdf.content.fontMissing", font));
        co_return false;
    }
    // The record is filled from the content passed in, not through ContentEdit, which would take
    // whatever is selected by now.
    auto edit = std::make_shared<PdfContentEdit>(index);
    edit->Action = PdfContentAction::SetText;
    edit->Index = content.Index;
    edit->Box = {content.Left, content.Bottom, content.Right, content.Top};
    edit->Text = trimmed.toStdString();
    ClearContentSelection();
    PdfEditList edits{edit};
    auto saving = SaveMarksAsync(std::move(edits), index, std::nullopt);
    const bool ok = co_await std::move(saving);
    if (!self) co_return ok;
    // The notice about the substitute font waits for a successful save, so it never announces a
    // change that was not made.
    if (ok && mode == PdfTextEditMode::StandardFont) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.content.standardFont.title"),
               Format("pdf.content.standardFont", font));
    }
    co_return ok;
}

QCoro::Task<> ReaderPageViewModel::ReplaceContentImage() {
    if (!IsImageContentSelected() || !contentPage_) co_return;
    const QPointer<ReaderPageViewModel> self(this);
    auto picking =
        context_->Dialogs().OpenFilesAsync(Text("pdf.content.replaceImage"), false, ImageFilters());
    const QStringList files = co_await std::move(picking);
    if (!self || files.isEmpty()) co_return;
    // The selection may have changed while the file dialog was open, so the next method checks
    // again that a picture is selected.
    auto replacing = ReplaceContentImageWithAsync(files.front());
    co_await std::move(replacing);
}

QCoro::Task<bool> ReaderPageViewModel::ReplaceContentImageWithAsync(QString path) {
    if (!IsImageContentSelected() || !contentPage_) co_return false;
    // Stops an oversized file before it is read. QFileInfo gives size 0 for a missing file, so
    // that case passes here and is left to the read below.
    if (QFileInfo(path).size() > MaxContentPictureBytes) {
        Warn(Text("pdf.content.failed"), Text("pdf.content.imageTooLarge"));
        co_return false;
    }
    const QPointer<ReaderPageViewModel> self(this);
    // Built before the first await, so index, box and page belong to the picture selected now.
    std::shared_ptr<PdfContentEdit> edit = ContentEdit(PdfContentAction::ReplaceImage);
    std::exception_ptr failure;
    try {
        // Bounded as well: the file may have grown since it was measured.
        auto reading = RunOnPool([file = std::filesystem::path(path.toStdString())] {
            const std::string bytes = ReadAllBytes(file, static_cast<std::uint64_t>(MaxContentPictureBytes));
            return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        });
        edit->Image = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        // Only failures that IsWriteFailure accepts become a notice; others go on to the awaiting
        // caller. If the view model is already gone, the failure is dropped by the test above.
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.content.failed"), failure);
        co_return false;
    }
    // The selection may have moved while the file was read: the edit stays with the object it was made for.
    const int page = edit->Page;
    ClearContentSelection();
    PdfEditList edits{edit};
    auto saving = SaveMarksAsync(std::move(edits), page, std::nullopt);
    co_return co_await std::move(saving);
}

// Adds a scheme where none was typed: host/page gets the https prefix and name@host the mailto
// prefix. The test for a scheme comes first, so a full address that contains an @ is kept as it
// is.
QString ReaderPageViewModel::CompleteLinkAddress(const QString& address) {
    if (address.contains(QLatin1String("://"))) return address;
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return address;
    return (address.contains(QLatin1Char('@')) ? QStringLiteral("mailto:") : QStringLiteral("https://")) +
           address;
}

// Draws a link area from a stroke, of which only the first and last points count as opposite
// corners. If an address is passed in, the prompt is skipped.
QCoro::Task<bool> ReaderPageViewModel::AddLinkAsync(PdfPageViewModel* page, std::vector<QPointF> points,
                                                    std::optional<QString> address) {
    if (page == nullptr || points.empty()) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return false;
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !alive || !tab) co_return false;
    const QPointF a = tab->ToPdf(*page, points.front().x(), points.front().y());
    const QPointF b = tab->ToPdf(*page, points.back().x(), points.back().y());
    // Taking the minimum and maximum lets the user drag in any direction, and also holds when a
    // turned view swaps the corners.
    const std::vector<double> box{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                                  std::max(a.y(), b.y())};
    // A plain click never asks for an address.
    if (box[2] - box[0] < LinkMinSide || box[3] - box[1] < LinkMinSide) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.content.link"),
               Text("pdf.content.link.draw"));
        co_return false;
    }
    // Read before the prompt, since the page may be gone when it closes; from here on only the
    // number is used.
    const int index = page->Index();
    if (!address) {
        auto asking = context_->Dialogs().PromptAsync(
            Text("pdf.content.link"), Text("pdf.content.link.message"), QStringLiteral("https://"));
        address = co_await std::move(asking);
        if (!self) co_return false;
    }
    if (!address) co_return false;
    const QString typed = address->trimmed();
    // The prompt starts with the bare prefix, so confirming it unchanged counts as giving no
    // address.
    if (typed.isEmpty() || typed == QLatin1String("https://")) co_return false;
    auto edit = std::make_shared<PdfContentEdit>(index);
    edit->Action = PdfContentAction::AddLink;
    edit->Box = box;
    edit->Uri = CompleteLinkAddress(typed).toStdString();
    PdfEditList edits{edit};
    auto saving = SaveMarksAsync(std::move(edits), index, std::nullopt);
    co_return co_await std::move(saving);
}

}  // namespace vantle::pdfvantle
