// The reader's marks: tools and style, finding the mark under a point and keeping the selection, and every
// change to marks as one change of the document (added, drawn, text marked, moved, resized, restyled,
// duplicated, deleted).
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/reader/form_design.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "common/guid.h"
#include "core/platform/user_account.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PdfWorkerException;
using MarkList = std::vector<std::shared_ptr<PdfMark>>;

// Reads the page's marks once and keeps them on the page, so later calls hand out the same shared
// objects. SelectMark compares marks by pointer and relies on that. The page must not be null,
// since its owner is read before the first check. An empty list means either no marks or a page or
// tab that went away during a wait.
QCoro::Task<MarkList> ReaderPageViewModel::MarksOfAsync(PdfPageViewModel* page) {
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return MarkList{};
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    // Each wait gives the page and the tab a chance to be destroyed, so both guarded pointers are
    // tested again before they are used. The raw page pointer is valid only while alive is set.
    if (!alive || !tab || !tab->Document()) co_return MarkList{};
    if (!page->Marks()) {
        MarkList marks;
        try {
            auto reading = GetMarksAsync(tab->Document(), page->Index());
            std::vector<PdfMark> read = co_await std::move(reading);
            for (auto& mark : read) marks.push_back(std::make_shared<PdfMark>(std::move(mark)));
        } catch (const ObjectDisposedException&) {
            // The tab closed meanwhile: nothing to keep.
            co_return MarkList{};
        } catch (const PdfException&) {
            // A failed read leaves an empty list, which is then stored like a successful one. The
            // page simply shows no marks, and the next click does not start the same failing read
            // again.
            marks.clear();
        } catch (const PdfWorkerException&) {
            marks.clear();
        } catch (const InvalidDataException&) {
            marks.clear();
        }
        if (!alive) co_return MarkList{};
        // Another read may have landed meanwhile; the first one stays.
        if (!page->Marks()) page->SetMarks(std::move(marks));
    }
    co_return *page->Marks();
}

// Finds the topmost mark under a point given in view units. The marks are loaded first, then the
// point is mapped to PDF coordinates and tested with Hits. An empty pointer means nothing was hit,
// which SelectMarkAtAsync turns into clearing the selection.
QCoro::Task<std::shared_ptr<PdfMark>> ReaderPageViewModel::MarkAtAsync(PdfPageViewModel* page, double x,
                                                                       double y) {
    const QPointer<PdfPageViewModel> alive(page);
    auto reading = MarksOfAsync(page);
    const MarkList marks = co_await std::move(reading);
    const PdfTabViewModel* tab = alive ? page->Owner() : nullptr;
    if (tab == nullptr || marks.empty()) co_return std::shared_ptr<PdfMark>{};
    const QPointF point = tab->ToPdf(*page, x, y);
    // Five view units, expressed in points, so the reach feels the same on screen at any zoom. At
    // zoom 1 the scale is 96/72 = 1.333 and the tolerance 3.75 points; at zoom 2 it is 1.875.
    const double tolerance = 5 / (tab->Zoom() * 96.0 / 72.0);
    // The worker's order is the drawing order: the last mark lies on top.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
        if (Hits(**mark, point.x(), point.y(), tolerance)) co_return *mark;
    }
    co_return std::shared_ptr<PdfMark>{};
}

// Switches the tool and ends whatever belonged to the former one. Setting the current tool again
// does nothing and raises no signal. When toolChanged is raised, the pending items, the selection
// and the draft have already been dealt with, so listeners see the finished state.
void ReaderPageViewModel::SetTool(MarkTool value) {
    if (tool_ == value) return;
    tool_ = value;
    if (isTextTool_ != (value == MarkTool::Text)) {
        isTextTool_ = value == MarkTool::Text;
        emit isTextToolChanged();
    }
    // Whatever waited for the placing tool's click is forgotten quietly.
    if (value != MarkTool::Signature) {
        pendingSignature_.reset();
        pendingStamp_.reset();
        ReleasePendingCertificate();
    }
    // Only the select tool works on an existing selection. The call drops a selected form field as
    // well as a selected mark.
    if (value != MarkTool::Select) ClearMarkSelection();
    // Text and note are the tools under which a draft may stay open; switching between those two
    // leaves it alone.
    if (value != MarkTool::Text && value != MarkTool::Note) CommitOrCancelDraft();
    emit toolChanged();
}

// Besides answering, this tells the user why nothing happens when the view is turned, so call it
// only in response to a user action. Without a document the answer is true and no message appears.
bool ReaderPageViewModel::ViewIsUpright() {
    if (selectedDocument_ == nullptr || selectedDocument_->Rotation() == 0) return true;
    Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.text.turned.title"), Text("pdf.text.turned"));
    return false;
}

void ReaderPageViewModel::SubscribeMarkStyle() {
    // The computed values (Color, Width, ...) are raised along with the settings; following only the settings
    // keeps one user action to one change.
    const auto restyle = [this] {
        // The page is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone once this
        // statement ends. The flag is tested here, at the moment of the signal, because SelectMark
        // resets it right after loading.
        if (!loadingStyle_) StartUiTask([](QPointer<ReaderPageViewModel> self) -> QCoro::Task<> {
            if (self) co_await self->RestyleSelectedMarkAsync();
        }(QPointer<ReaderPageViewModel>(this)));
    };
    connect(markStyle_, &MarkStyle::colorIndexChanged, this, restyle);
    connect(markStyle_, &MarkStyle::highlightIndexChanged, this, restyle);
    connect(markStyle_, &MarkStyle::widthIndexChanged, this, restyle);
    connect(markStyle_, &MarkStyle::filledChanged, this, restyle);
}

// Applies the current style to a copy of the selected mark and saves it as one edit. Marks flagged
// Foreign, text boxes and images keep their look. False also covers the case that nothing changed.
QCoro::Task<bool> ReaderPageViewModel::RestyleSelectedMarkAsync() {
    if (loadingStyle_ || !selectedMark_ || selectedMark_->Foreign) co_return false;
    if (selectedMark_->Kind == PdfMarkKind::TextBox || selectedMark_->Kind == PdfMarkKind::Image) co_return false;
    auto restyled = std::make_shared<PdfMark>(selectedMark_->Clone());
    markStyle_->ApplyTo(*restyled);
    // Choosing a style that the mark already has must not produce a change of the document. Widths
    // are compared with a margin because they are floating point: 2.0 and 2.005 count as equal,
    // 2.0 and 2.02 do not.
    if (restyled->Color == selectedMark_->Color && restyled->Fill == selectedMark_->Fill &&
        std::abs(restyled->Width - selectedMark_->Width) < 0.01) {
        co_return false;
    }
    // Page and Id are copied out first, because restyled is moved into the edit below and is empty
    // afterwards.
    const int page = restyled->Page;
    std::string id = restyled->Id;
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::move(restyled)));
    auto saving = SaveMarksAsync(std::move(edits), page, std::move(id));
    co_return co_await std::move(saving);
}

// Turning the text tool off goes back to the select tool only if text is the current tool; any
// other tool stays active. An open draft is ended in both cases, even one that belongs to the note
// tool.
void ReaderPageViewModel::SetIsTextTool(bool value) {
    if (value) {
        SetTool(MarkTool::Text);
    } else {
        if (tool_ == MarkTool::Text) SetTool(MarkTool::Select);
        CommitOrCancelDraft();
    }
}

bool ReaderPageViewModel::CanEditSelectedMark() const {
    return selectedMark_ && !selectedMark_->Foreign &&
           (selectedMark_->Kind == PdfMarkKind::TextBox || selectedMark_->Kind == PdfMarkKind::Note);
}

bool ReaderPageViewModel::IsTextBoxSelected() const {
    return selectedMark_ && !selectedMark_->Foreign && selectedMark_->Kind == PdfMarkKind::TextBox;
}

// A text box counts as sized once it has a wrap width or a minimum height, the two values
// ResizeSelectedMarkAsync sets.
bool ReaderPageViewModel::IsSizedTextBoxSelected() const {
    return IsTextBoxSelected() && (selectedMark_->WrapWidth > 0 || selectedMark_->MinHeight > 0);
}

// The one place that changes the selected mark. It first takes the frame and the zoom and rotation
// connections off the former page, then sets up the new one, so at most one page follows the view
// for a mark. A null mark clears the selection.
void ReaderPageViewModel::SelectMark(PdfPageViewModel* page, std::shared_ptr<PdfMark> mark) {
    if (markPage_) markPage_->SetFrame(std::nullopt);
    disconnect(markZoom_);
    disconnect(markTurn_);
    markPage_ = mark ? page : nullptr;
    // A mark and a field are never selected together.
    if (mark && selectedField_) SelectField(nullptr, std::nullopt);
    // The comparison is by pointer. Selecting the same object again raises no signals, but its
    // frame and the style settings are still refreshed below.
    if (selectedMark_ != mark) {
        selectedMark_ = mark;
        emit selectedMarkChanged();
        emit selectedItemChanged();
        RaiseCommands(CommandTrigger::SelectedMark);
    }
    if (!mark || page == nullptr) return;
    if (PdfTabViewModel* tab = page->Owner()) {
        page->SetFrame(tab->FrameOf(*page, *mark));
        markZoom_ = connect(tab, &PdfTabViewModel::zoomChanged, this, [this] { RefreshMarkFrame(); });
        markTurn_ = connect(tab, &PdfTabViewModel::rotationChanged, this, [this] { RefreshMarkFrame(); });
    }
    // Loading the mark's style changes the settings, and their signals would start
    // RestyleSelectedMarkAsync as if the user had picked a new style. The flag holds that back; it
    // works because the signals arrive while LoadFrom is still running.
    loadingStyle_ = true;
    markStyle_->LoadFrom(*mark);
    loadingStyle_ = false;
}

// Selects the mark under the point, or clears the selection when there is none or the page has
// gone during the search. The result tells whether a mark was selected.
QCoro::Task<bool> ReaderPageViewModel::SelectMarkAtAsync(PdfPageViewModel* page, double x, double y) {
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    auto finding = MarkAtAsync(page, x, y);
    std::shared_ptr<PdfMark> mark = co_await std::move(finding);
    if (!self) co_return false;
    SelectMark(alive ? page : nullptr, mark && alive ? mark : nullptr);
    co_return mark && alive;
}

// With the select tool on a document with a form, fields come before marks. The result is true
// only for a field: a mark found by the fallback at the end is selected too, yet the answer is
// still false.
QCoro::Task<bool> ReaderPageViewModel::SelectItemAtAsync(PdfPageViewModel* page, double x, double y) {
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    if (tool_ == MarkTool::Select && HasForm()) {
        auto committing = CommitFieldDraftAsync(false);
        co_await std::move(committing);
        if (!self || !alive) co_return false;
        // The editor's change replaced the tab and its pages: the field is found on the page as it is now.
        PdfTabViewModel* tab = SelectedDocument();
        PdfPageViewModel* target = page;
        // The page number is checked against the replaced tab, since Page must not be asked for an
        // index beyond its end. If the number no longer exists, the search stays on the page that
        // was clicked.
        if (tab != nullptr && page->Owner() != tab && page->Index() < tab->PageCount()) target = tab->Page(page->Index());
        const QPointer<PdfPageViewModel> current(target);
        auto finding = FieldAtAsync(target, x, y);
        std::optional<pdfengine::PdfFormField> field = co_await std::move(finding);
        if (!self) co_return false;
        if (field && current) {
            SelectField(current, std::move(field));
            co_return true;
        }
        SelectField(nullptr, std::nullopt);
        if (!alive) co_return false;
    }
    auto selecting = SelectMarkAtAsync(page, x, y);
    co_await std::move(selecting);
    co_return false;
}

void ReaderPageViewModel::ClearMarkSelection() {
    if (markPage_ || selectedMark_) SelectMark(markPage_, nullptr);
    if (fieldPage_ || selectedField_) SelectField(nullptr, std::nullopt);
}

// Frames are in view units while marks are kept in PDF coordinates, so a frame has to be worked
// out anew after each zoom or turn. A selected field takes precedence over a mark.
void ReaderPageViewModel::RefreshMarkFrame() {
    if (fieldPage_ && selectedField_) {
        if (PdfTabViewModel* tab = fieldPage_->Owner()) fieldPage_->SetFrame(FieldFrame(*tab, *fieldPage_, *selectedField_));
        return;
    }
    if (!markPage_ || !selectedMark_) return;
    if (PdfTabViewModel* tab = markPage_->Owner()) markPage_->SetFrame(tab->FrameOf(*markPage_, *selectedMark_));
}

// The common end of the mark edits here: it clears the selection, carries out the edits as one
// change and, if an Id is given, selects that mark again in the changed document. The result is
// that of the change alone; a mark that cannot be found again does not turn it into false.
QCoro::Task<bool> ReaderPageViewModel::SaveMarksAsync(PdfEditList edits, int page,
                                                      std::optional<std::string> selectId) {
    PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    // The selection points at a page and a mark of the document as it was, so it is dropped before
    // the change replaces them. Arguments that come from the selected mark must therefore be
    // passed by value, as they are here.
    ClearMarkSelection();
    auto changing = ChangeAsync(tab, Identity(*tab), std::move(edits), {}, tab->CurrentPage(), std::nullopt, true);
    const bool ok = co_await std::move(changing);
    if (!self || !ok || !selectId) co_return ok;
    PdfTabViewModel* changed = SelectedDocument();
    if (changed == nullptr || page < 0 || page >= changed->PageCount()) co_return ok;
    PdfPageViewModel* target = changed->Page(page);
    const QPointer<PdfPageViewModel> alive(target);
    auto reading = MarksOfAsync(target);
    const MarkList marks = co_await std::move(reading);
    if (!self || !alive) co_return ok;
    // The changed document's marks are read into new objects, so the old pointer would match none
    // of them. The Id is what carries over.
    const auto found =
        std::find_if(marks.begin(), marks.end(), [&](const auto& mark) { return mark->Id == *selectId; });
    if (found != marks.end()) {
        SelectMark(target, *found);
    } else {
        ClearMarkSelection();
    }
    co_return ok;
}

// Completes a new mark and saves it, leaving it selected. An Id is given only if the mark has
// none, but the author is overwritten with the current login name even when the mark is a copy of
// someone else's.
QCoro::Task<bool> ReaderPageViewModel::AddMarkAsync(PdfMark mark) {
    if (mark.Id.empty()) mark.Id = Guid::NewGuid().ToStringN();
    mark.Author = CurrentLoginName();
    const int page = mark.Page;
    std::string id = mark.Id;
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::make_shared<const PdfMark>(std::move(mark))));
    auto saving = SaveMarksAsync(std::move(edits), page, std::move(id));
    co_return co_await std::move(saving);
}

// Moves the selected field or mark by an offset in view units. Offsets whose two parts add up to
// less than 1 are ignored, so a click with a slight tremor, say 0.4 and 0.5, makes no change.
QCoro::Task<bool> ReaderPageViewModel::MoveSelectedMarkAsync(double dx, double dy) {
    if (selectedField_ && fieldPage_ && std::abs(dx) + std::abs(dy) >= 1) {
        // A field moves by its widget's frame.
        const PdfTabViewModel* tab = fieldPage_->Owner();
        if (tab == nullptr) co_return false;
        MarkFrame frame = FieldFrame(*tab, *fieldPage_, *selectedField_);
        frame.Left += dx;
        frame.Top += dy;
        auto placing = PlaceSelectedFieldAsync(frame);
        co_return co_await std::move(placing);
    }
    if (!selectedMark_ || !markPage_ || std::abs(dx) + std::abs(dy) < 1) co_return false;
    const PdfTabViewModel* tab = markPage_->Owner();
    if (tab == nullptr) co_return false;
    // Through the page's mapping, so that zoom, the view's turn and the page's own rotation all count.
    const QPointF offset = tab->ToPdf(*markPage_, dx, dy) - tab->ToPdf(*markPage_, 0, 0);
    const PdfMark& mark = *selectedMark_;
    PdfEditList edits;
    // A mark flagged Foreign is moved by sending just its new box with its Id; the rest of it is
    // not passed on. Other marks are cloned, shifted and written whole. The clone matters because
    // the selected object is shared with the page's list, which must stay unchanged if saving
    // fails.
    if (mark.Foreign) {
        edits.push_back(std::make_shared<pdfengine::PdfMarkPlaceEdit>(
            mark.Page, mark.Id, mark.Left + offset.x(), mark.Bottom + offset.y(), mark.Right + offset.x(),
            mark.Top + offset.y()));
    } else {
        auto moved = std::make_shared<PdfMark>(mark.Clone());
        moved->Offset(offset.x(), offset.y());
        edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::move(moved)));
    }
    auto saving = SaveMarksAsync(std::move(edits), mark.Page, mark.Id);
    co_return co_await std::move(saving);
}

// Resizes the selected field or mark to a frame in view units. Frames under 3 units in either
// direction are refused, and so are marks flagged Foreign, which can be moved and deleted but not
// reshaped.
QCoro::Task<bool> ReaderPageViewModel::ResizeSelectedMarkAsync(MarkFrame frame) {
    if (selectedField_ && fieldPage_) {
        if (frame.Width < 3 || frame.Height < 3) co_return false;
        auto placing = PlaceSelectedFieldAsync(frame);
        co_return co_await std::move(placing);
    }
    if (!selectedMark_ || selectedMark_->Foreign || !markPage_ || frame.Width < 3 || frame.Height < 3) {
        co_return false;
    }
    const PdfTabViewModel* tab = markPage_->Owner();
    if (tab == nullptr) co_return false;
    const QPointF a = tab->ToPdf(*markPage_, frame.Left, frame.Top);
    const QPointF b = tab->ToPdf(*markPage_, frame.Right(), frame.Bottom());
    auto resized = std::make_shared<PdfMark>(selectedMark_->Clone());
    // A text box takes a wrap width and a minimum height instead of a fixed box, and its box
    // shrinks to the upper left corner as an anchor. At zoom 1.5 the scale is 2, so a frame of 200
    // by 80 gives 100 by 40 points. The width stays at 1.5 font sizes or more: 18 points for a 12
    // point font.
    if (resized->Kind == PdfMarkKind::TextBox) {
        const double scale = tab->Zoom() * 96.0 / 72.0;
        resized->WrapWidth = std::max(frame.Width / scale, resized->FontSize * 1.5);
        resized->MinHeight = frame.Height / scale;
        resized->Left = resized->Right = a.x();
        resized->Top = resized->Bottom = a.y();
    } else {
        // PDF coordinates grow upwards and a turned page can swap the corners further, so the two
        // mapped points are sorted into left, bottom, right and top.
        resized->Resize(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                        std::max(a.y(), b.y()));
    }
    const int page = resized->Page;
    std::string id = resized->Id;
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::move(resized)));
    auto saving = SaveMarksAsync(std::move(edits), page, std::move(id));
    co_return co_await std::move(saving);
}

// Deletes the selected field if there is one, otherwise the selected mark, including one flagged
// Foreign. No Id is passed on, so nothing is selected afterwards.
QCoro::Task<bool> ReaderPageViewModel::DeleteMarkAsync() {
    if (selectedField_) {
        auto deleting = DeleteSelectedFieldAsync();
        co_return co_await std::move(deleting);
    }
    if (!selectedMark_) co_return false;
    const std::shared_ptr<PdfMark> mark = selectedMark_;
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkDeleteEdit>(mark->Page, mark->Id));
    auto saving = SaveMarksAsync(std::move(edits), mark->Page, std::nullopt);
    co_return co_await std::move(saving);
}

QCoro::Task<bool> ReaderPageViewModel::DuplicateMarkAsync() {
    if (!selectedMark_ || selectedMark_->Foreign) co_return false;
    const PdfMarkKind kind = selectedMark_->Kind;
    // These kinds are tied to the text they cover through their quadrilaterals, so a shifted copy
    // would mark nothing.
    if (kind == PdfMarkKind::Highlight || kind == PdfMarkKind::Underline || kind == PdfMarkKind::StrikeOut) {
        co_return false;
    }
    PdfMark copy = selectedMark_->Clone();
    // AddMarkAsync fills in only an empty Id, so without a new one here the copy would carry the
    // original's.
    copy.Id = Guid::NewGuid().ToStringN();
    const double height = std::abs(copy.Top - copy.Bottom);
    const double width = std::abs(copy.Right - copy.Left);
    // The copy goes 10 points below the original if it still fits above the page's zero line,
    // otherwise to the right. A mark from 100 to 140 gets its copy at 50 to 90; with its lower
    // edge at 30 the result would be -20, so it moves sideways.
    if (std::min(copy.Bottom, copy.Top) - 10 - height >= 0) {
        copy.Offset(0, -(height + 10));
    } else {
        copy.Offset(width + 10, 0);
    }
    if (kind == PdfMarkKind::TextBox) {
        copy.Right = copy.Left;
        copy.Bottom = copy.Top;
    }
    auto adding = AddMarkAsync(std::move(copy));
    co_return co_await std::move(adding);
}

QCoro::Task<> ReaderPageViewModel::DeleteMark() {
    co_await DeleteMarkAsync();
}

QCoro::Task<> ReaderPageViewModel::DuplicateMark() {
    co_await DuplicateMarkAsync();
}

// Turns a finished gesture, given in view units, into a mark or a form field. The points are taken
// by value because the coroutine goes on after the caller's vector may be gone. False means that
// nothing was added: an unsuitable tool, a turned view, a gesture too small or a failed change.
QCoro::Task<bool> ReaderPageViewModel::AddDrawnMarkAsync(PdfPageViewModel* page, MarkTool tool,
                                                         std::vector<QPointF> points) {
    if (page == nullptr || points.empty() || !ViewIsUpright()) co_return false;
    PdfMarkKind kind;
    switch (tool) {
        case MarkTool::Pen: kind = PdfMarkKind::Ink; break;
        case MarkTool::Line: kind = PdfMarkKind::Line; break;
        case MarkTool::Arrow: kind = PdfMarkKind::Arrow; break;
        case MarkTool::Rectangle: kind = PdfMarkKind::Rectangle; break;
        case MarkTool::Ellipse: kind = PdfMarkKind::Ellipse; break;
        case MarkTool::Redact: kind = PdfMarkKind::Redact; break;
        default: {
            // A field tool's gesture makes a form field; links are drawn too, but make no mark; a pending
            // signature is placed by a click.
            if (!IsFieldTool(tool)) co_return false;
            auto creating = CreateFieldAsync(page, tool, std::move(points));
            co_return co_await std::move(creating);
        }
    }
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return false;
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!alive || !tab) co_return false;

    std::vector<QPointF> pdf;
    pdf.reserve(points.size() + 1);
    for (const QPointF& point : points) pdf.push_back(tab->ToPdf(*page, point.x(), point.y()));
    // Both ends are copied, not referenced, because the pen case below may still append to the
    // vector.
    const QPointF p0 = pdf.front();
    const QPointF pn = pdf.back();
    PdfMark mark;
    mark.Kind = kind;
    mark.Page = page->Index();
    switch (kind) {
        case PdfMarkKind::Ink: {
            // A single click with the pen becomes a dash half a point long. At zoom 1 the
            // tolerance is 0.9, so Simplify first skips the second point, then adds it back to
            // have two.
            if (pdf.size() < 2) pdf.push_back(p0 + QPointF(0.5, 0));
            // 1.2 view units, in points at this zoom: the finer the zoom, the finer the kept stroke.
            const double scale = tab->Zoom() * 96.0 / 72.0;
            std::vector<double> stroke;
            for (const QPointF& point : Simplify(pdf, 2 * 0.6 / scale)) {
                stroke.push_back(point.x());
                stroke.push_back(point.y());
            }
            mark.Strokes.push_back(std::move(stroke));
            break;
        }
        case PdfMarkKind::Line:
        case PdfMarkKind::Arrow:
            // The limit is in points, after mapping, and adds both directions: a drag of 2 by 1 is
            // just enough, 1 by 1 is not.
            if (std::abs(p0.x() - pn.x()) + std::abs(p0.y() - pn.y()) < 3) co_return false;
            // The arrow points at the end of the drag.
            mark.Strokes.push_back({p0.x(), p0.y(), pn.x(), pn.y()});
            break;
        default:
            // A shape needs 3 points in each direction, so a drag of 50 by 2 makes no rectangle,
            // though it would make a line.
            if (std::abs(p0.x() - pn.x()) < 3 || std::abs(p0.y() - pn.y()) < 3) co_return false;
            mark.Left = std::min(p0.x(), pn.x());
            mark.Right = std::max(p0.x(), pn.x());
            mark.Bottom = std::min(p0.y(), pn.y());
            mark.Top = std::max(p0.y(), pn.y());
            break;
    }
    // A redaction area looks the same whatever the style.
    if (kind != PdfMarkKind::Redact) markStyle_->ApplyTo(mark);
    auto adding = AddMarkAsync(std::move(mark));
    co_return co_await std::move(adding);
}

// Marks the selected text with one mark for each entry of the selection. Tools other than
// underline and strike out give a highlight.
QCoro::Task<bool> ReaderPageViewModel::MarkSelectedTextAsync(MarkTool tool) {
    PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr) co_return false;
    const auto selection = tab->SelectionQuads();
    if (selection.empty()) co_return false;
    const PdfMarkKind kind = tool == MarkTool::Underline   ? PdfMarkKind::Underline
                             : tool == MarkTool::StrikeOut ? PdfMarkKind::StrikeOut
                                                           : PdfMarkKind::Highlight;
    const std::string author = CurrentLoginName();
    PdfEditList edits;
    std::string firstId;
    for (const auto& page : selection) {
        auto mark = std::make_shared<PdfMark>();
        mark->Id = Guid::NewGuid().ToStringN();
        mark->Author = author;
        mark->Page = page.Page;
        mark->Kind = kind;
        mark->Quads = page.Quads;
        markStyle_->ApplyTo(*mark);
        if (firstId.empty()) firstId = mark->Id;
        edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::move(mark)));
    }
    // The selection's quadrilaterals are held in a local value by now, so clearing it in the tab
    // does not affect the page number read from it below.
    tab->ClearSelection();
    // Marks over several pages are one change, and none of them is selected afterwards.
    std::optional<std::string> select;
    if (edits.size() == 1) select = firstId;
    auto saving = SaveMarksAsync(std::move(edits), selection.front().Page, std::move(select));
    co_return co_await std::move(saving);
}

// With text selected the markup is applied at once and the tool stays as it is; without a
// selection the tool is activated instead.
QCoro::Task<> ReaderPageViewModel::MarkupOrToolAsync(MarkTool tool) {
    if (selectedDocument_ != nullptr && selectedDocument_->HasTextSelection()) {
        co_await MarkSelectedTextAsync(tool);
    } else {
        UseTool(tool);
    }
}

std::vector<QPointF> ReaderPageViewModel::Simplify(const std::vector<QPointF>& points, double tolerance) {
    std::vector<QPointF> kept{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        // This reference may dangle after push_back, so it must not be used beyond that call; each
        // round takes it afresh.
        const QPointF& last = kept.back();
        if (std::abs(points[i].x() - last.x()) + std::abs(points[i].y() - last.y()) >= tolerance) {
            kept.push_back(points[i]);
        }
    }
    if (kept.size() == 1) kept.push_back(points.back());
    return kept;
}

// Distance from a point to a segment, not to the endless line through it: the foot of the
// perpendicular is clamped to the ends. For the segment from (0, 0) to (10, 0) and the point (13,
// 4), s is cut from 1.3 to 1 and the distance is 5.
double ReaderPageViewModel::SegmentDistance(double px, double py, double x1, double y1, double x2,
                                            double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = dx * dx + dy * dy;
    double s = 0;
    // The value called length is the squared length. For a segment with practically no extent the
    // division is skipped, and the distance to its first point is returned.
    if (length >= 1e-9) s = std::clamp(((px - x1) * dx + (py - y1) * dy) / length, 0.0, 1.0);
    return std::hypot(px - (x1 + s * dx), py - (y1 + s * dy));
}

// Tests a point against a mark, all in PDF points, with t as the tolerance. The box widened by t
// rules out most misses cheaply; after that, text marks and strokes are tested by their real
// geometry.
bool ReaderPageViewModel::Hits(const PdfMark& mark, double x, double y, double t) {
    if (x < mark.Left - t || x > mark.Right + t || y < mark.Bottom - t || y > mark.Top + t) return false;
    switch (mark.Kind) {
        case PdfMarkKind::Highlight:
        case PdfMarkKind::Underline:
        case PdfMarkKind::StrikeOut: {
            // Between the lines of a highlight over several lines is paper, not the mark. Each quadrilateral
            // counts by the box around its four points: programs write the corners in either of two orders
            // (upper pair first, or counter-clockwise from the lower left).
            const auto& q = mark.Quads;
            // Fewer than eight numbers do not make one quadrilateral, so the box test already
            // passed decides.
            if (q.size() < 8) return true;
            // An incomplete group at the end is ignored: of 20 numbers, the first 16 are read as
            // two quadrilaterals.
            for (std::size_t i = 0; i + 8 <= q.size(); i += 8) {
                const double left = std::min({q[i], q[i + 2], q[i + 4], q[i + 6]});
                const double right = std::max({q[i], q[i + 2], q[i + 4], q[i + 6]});
                const double bottom = std::min({q[i + 1], q[i + 3], q[i + 5], q[i + 7]});
                const double top = std::max({q[i + 1], q[i + 3], q[i + 5], q[i + 7]});
                if (x >= left - t && x <= right + t && y >= bottom - t && y <= top + t) return true;
            }
            return false;
        }
        case PdfMarkKind::Ink:
        case PdfMarkKind::Line:
        case PdfMarkKind::Arrow: {
            if (mark.Strokes.empty()) return true;
            // Thin lines are hard to hit, so the reach is wider than t and grows by half the
            // line's width. With t at 3.75 and a width of 2 it is 6.625 points. Outside the mark's
            // box the first test still limits it to t.
            const double reach = 1.5 * t + 0.5 * mark.Width;
            for (const auto& stroke : mark.Strokes) {
                // A stroke of one point has no segment, and the loop below would skip it, so its
                // distance is measured directly.
                if (stroke.size() == 2) {
                    if (std::abs(x - stroke[0]) + std::abs(y - stroke[1]) <= 2 * reach) return true;
                    continue;
                }
                // Steps by one point, so neighbouring segments share an end: six numbers are three
                // points and give two segments.
                for (std::size_t i = 0; i + 4 <= stroke.size(); i += 2) {
                    if (SegmentDistance(x, y, stroke[i], stroke[i + 1], stroke[i + 2], stroke[i + 3]) <=
                        reach) {
                        return true;
                    }
                }
            }
            return false;
        }
        default:
            // A shape is taken anywhere inside its box, not only on its outline.
            return true;
    }
}

}  // namespace vantle::pdfvantle
