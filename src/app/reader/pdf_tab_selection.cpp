// Text selection with the pointer: a press places the caret (two select a word, three a line), dragging moves
// the caret across pages, and a command selects the current page. The selection is two positions, anchor and
// caret, over the pages' characters, which are fetched from the worker once per page and cached; it is shown
// as line rectangles on the pages and offered as text for copying and as quadrilaterals for text markup.
//
// Only the newest extension takes effect: each one, and each press or clear, moves _extendVersion on, and an
// extension that finds it moved on is dropped (and asks the worker for nothing more). While an extension
// waits for its page texts, the cache keeps every page from the anchor's page to its target page, so that the
// texts it fetched are still there when it applies.
#include <unicode/uchar.h>

#include <QPointer>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <limits>
#include <tuple>

#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "common/utf.h"
#include "engine/pdf_exception.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfException;
using pdfengine::PdfRect;
using pdfengine::PdfWorkerException;

// Beyond this score (horizontal distance plus four times the vertical one, points) a press selects nothing.
constexpr double StrictScore = 24.0;
// A point this close to a character's box (points) is on the character.
constexpr double CharSlack = 1.0;

bool IsLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

bool HasWidth(const PdfRect& box) {
    return box.Right - box.Left > 0;
}

std::shared_ptr<const PdfTabViewModel::PageText> NoText() {
    static const auto none = std::make_shared<const PdfTabViewModel::PageText>();
    return none;
}

}  // namespace

// A page text being fetched. The first caller fetches it; later callers for the same page wait here and get
// the same text, so a pointer moving over a page that is still loading asks the worker once.
struct PdfTabViewModel::TextFetch {
    std::shared_ptr<const PageText> Result;
    bool Done = false;
    std::vector<std::coroutine_handle<>> Waiters;

    void Finish(std::shared_ptr<const PageText> text) {
        Result = std::move(text);
        Done = true;
        for (std::coroutine_handle<> waiter : std::exchange(Waiters, {})) waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<TextFetch> fetch;
        bool await_ready() const noexcept { return fetch->Done; }
        void await_suspend(std::coroutine_handle<> waiter) { fetch->Waiters.push_back(waiter); }
        std::shared_ptr<const PageText> await_resume() const { return fetch->Result; }
    };
};

// ---- One page's characters ----

PdfTabViewModel::PageText PdfTabViewModel::PageText::From(const pdfengine::PdfPageText& text) {
    PageText result;
    result.Text.reserve(text.Boxes.size());
    for (std::size_t at = 0; at < text.Text.size();) {
        const char32_t c = NextCodePoint(text.Text, at);
        // The library reads a hyphen that breaks a word at a line end as U+FFFE, a noncharacter that must not
        // reach the clipboard; the page shows a hyphen.
        result.Text.push_back(c == U'\uFFFE' ? U'-' : c);
    }
    result.Boxes.assign(text.Boxes.begin(), text.Boxes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                     text.Boxes.size(), result.Text.size())));
    return result;
}

int PdfTabViewModel::CaretAt(const PageText& text, bool strict, double x, double y) {
    int best = -1;
    double bestScore = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < text.Boxes.size(); ++i) {
        const PdfRect& box = text.Boxes[i];
        if (!HasWidth(box)) continue;
        const double dx = x < box.Left ? box.Left - x : (x > box.Right ? x - box.Right : 0.0);
        const double dy = y < box.Bottom ? box.Bottom - y : (y > box.Top ? y - box.Top : 0.0);
        const double score = dx + 4 * dy;
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (best < 0 || (strict && bestScore > StrictScore)) return -1;
    const PdfRect& box = text.Boxes[static_cast<std::size_t>(best)];
    return x > (box.Left + box.Right) / 2 ? best + 1 : best;
}

int PdfTabViewModel::CharAt(const PageText& text, double x, double y) {
    for (std::size_t i = 0; i < text.Boxes.size(); ++i) {
        const PdfRect& box = text.Boxes[i];
        if (HasWidth(box) && x >= box.Left - CharSlack && x <= box.Right + CharSlack &&
            y >= box.Bottom - CharSlack && y <= box.Top + CharSlack) {
            return static_cast<int>(i);
        }
    }
    if (text.Text.empty()) return -1;
    const int caret = CaretAt(text, true, x, y);
    return caret >= 0 ? std::min(caret, text.Length() - 1) : -1;
}

std::pair<int, int> PdfTabViewModel::WordAt(const PageText& text, int index) {
    if (index < 0 || index >= text.Length()) return {0, 0};
    const std::u32string& t = text.Text;
    if (!IsWordChar(t[static_cast<std::size_t>(index)])) return {index, index + 1};
    int start = index;
    while (start > 0 && IsWordChar(t[static_cast<std::size_t>(start - 1)])) --start;
    int end = index + 1;
    while (end < text.Length() && IsWordChar(t[static_cast<std::size_t>(end)])) ++end;
    return {start, end};
}

std::pair<int, int> PdfTabViewModel::LineAt(const PageText& text, int index) {
    if (index < 0 || index >= text.Length()) return {0, 0};
    const std::u32string& t = text.Text;
    int start = index;
    while (start > 0 && !IsLineBreak(t[static_cast<std::size_t>(start - 1)])) --start;
    int end = index;
    while (end < text.Length() && !IsLineBreak(t[static_cast<std::size_t>(end)])) ++end;
    return {start, end};
}

bool PdfTabViewModel::SameLine(const PdfRect& a, const PdfRect& b) {
    const double overlap = std::min(a.Top, b.Top) - std::max(a.Bottom, b.Bottom);
    return overlap > std::min(a.Height(), b.Height()) / 2;
}

std::vector<PdfRect> PdfTabViewModel::LineRects(const PageText& text, int start, int end) {
    std::vector<PdfRect> rects;
    const int last = std::min(end, static_cast<int>(text.Boxes.size()));
    for (int i = std::max(start, 0); i < last; ++i) {
        const PdfRect& box = text.Boxes[static_cast<std::size_t>(i)];
        if (!HasWidth(box)) continue;
        if (!rects.empty() && SameLine(rects.back(), box)) {
            PdfRect& line = rects.back();
            line = {std::min(line.Left, box.Left), std::min(line.Bottom, box.Bottom),
                    std::max(line.Right, box.Right), std::max(line.Top, box.Top)};
        } else {
            rects.push_back(box);
        }
    }
    return rects;
}

bool PdfTabViewModel::IsWordChar(char32_t c) {
    switch (c) {
        case U'\'':
        case U'_':
        case U'\u2019':
        case U'\u200C':
        case U'\u200D':
            return true;
        default:
            break;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
            return true;
        default:
            return false;
    }
}

QString PdfTabViewModel::TextPart(const PageText& text, int start, int end) {
    end = std::min(end, text.Length());
    QString part;
    part.reserve(std::max(end - start, 0));
    for (int i = std::max(start, 0); i < end; ++i) {
        const char32_t c = text.Text[static_cast<std::size_t>(i)];
        if (c == U'\r') {
            part.append(u'\n');
            if (i + 1 < end && text.Text[static_cast<std::size_t>(i) + 1] == U'\n') ++i;
        } else if (QChar::requiresSurrogates(c)) {
            part.append(QChar(QChar::highSurrogate(c)));
            part.append(QChar(QChar::lowSurrogate(c)));
        } else {
            part.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return part;
}

// ---- The page text cache ----

QCoro::Task<std::shared_ptr<const PdfTabViewModel::PageText>> PdfTabViewModel::TextOfAsync(int pageIndex) {
    // A closed tab asks the worker nothing (its document would open there again).
    if (pageIndex < 0 || pageIndex >= PageCount() || disposed_) co_return NoText();
    if (const auto cached = texts_.find(pageIndex); cached != texts_.end()) {
        co_return std::shared_ptr<const PageText>(cached->second.Text);
    }
    if (const auto running = fetching_.find(pageIndex); running != fetching_.end()) {
        TextFetch::Awaiter waiting{running->second};
        co_return co_await waiting;
    }
    auto fetching = FetchTextAsync(pageIndex);
    co_return co_await std::move(fetching);
}

QCoro::Task<std::shared_ptr<const PdfTabViewModel::PageText>> PdfTabViewModel::FetchTextAsync(int pageIndex) {
    const QPointer<PdfTabViewModel> self(this);
    auto fetch = std::make_shared<TextFetch>();
    fetching_[pageIndex] = fetch;
    std::shared_ptr<const PageText> text;
    bool keep = true;
    std::exception_ptr unexpected;
    try {
        // Converted on the pool thread that received the characters, not on the UI thread.
        auto read = [document = document_, pageIndex] {
            return std::make_shared<const PageText>(PageText::From(document->GetPageCharacters(pageIndex)));
        };
        auto reading = WithWorkerAsync(document_->Client(), stop_.get_token(), std::move(read));
        text = co_await std::move(reading);
    } catch (const PdfException&) {
        // A page whose characters cannot be read has none.
    } catch (const PdfWorkerException&) {
    } catch (const InvalidDataException&) {
        // A reply the client refused.
    } catch (const ObjectDisposedException&) {
        keep = false;  // the worker client is gone: the program is closing
    } catch (const OperationCanceledException&) {
        keep = false;  // only disposal cancels the tab's requests
    } catch (...) {
        keep = false;
        unexpected = std::current_exception();
    }
    if (!text) text = NoText();
    if (self) {
        fetching_.erase(pageIndex);
        if (keep && !disposed_) {
            TrimTexts();
            texts_[pageIndex] = CachedText{text, std::nullopt, std::nullopt};
        }
    }
    // Whoever waits for the same page goes on with this text, also when the tab is gone.
    fetch->Finish(text);
    if (unexpected) std::rethrow_exception(unexpected);
    co_return text;
}

void PdfTabViewModel::TrimTexts() {
    if (texts_.size() <= MaxCachedTexts) return;
    const auto [first, last] = SelectionPages();
    const bool extending = extending_.Version == extendVersion_;
    std::erase_if(texts_, [&](const auto& entry) {
        const int page = entry.first;
        if (first >= 0 && page >= first && page <= last) return false;
        return !(extending && page >= extending_.First && page <= extending_.Last);
    });
}

std::vector<int> PdfTabViewModel::CachedTextPages() const {
    std::vector<int> pages;
    pages.reserve(texts_.size());
    for (const auto& entry : texts_) pages.push_back(entry.first);
    return pages;
}

// ---- Selecting ----

void PdfTabViewModel::SetAnchor(TextPosition value) {
    const bool was = IsSelecting();
    anchor_ = value;
    if (was != IsSelecting()) emit isSelectingChanged();
}

void PdfTabViewModel::SetSelectedText(QString value) {
    if (selectedText_ == value) return;
    const bool had = HasTextSelection();
    selectedText_ = std::move(value);
    emit selectedTextChanged();
    if (had != HasTextSelection()) emit hasTextSelectionChanged();
}

QCoro::Task<bool> PdfTabViewModel::BeginSelectionAsync(PdfPageViewModel* page, int clickCount, double x,
                                                       double y) {
    ClearSelection();
    if (page == nullptr || page->Owner() != this || disposed_) co_return false;
    // A newer press, page selection or clear while this one waits makes it do nothing.
    const int version = extendVersion_;
    const QPointer<PdfTabViewModel> self(this);
    auto geometry = EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self) co_return false;
    auto reading = TextOfAsync(page->Index());
    const std::shared_ptr<const PageText> text = co_await std::move(reading);
    if (!self || disposed_ || extendVersion_ != version) co_return false;

    const QPointF point = ToPdf(*page, x, y);
    const int caret = CaretAt(*text, true, point.x(), point.y());
    if (caret < 0) co_return false;
    SetAnchor({page->Index(), caret});
    caret_ = {page->Index(), caret};
    if (clickCount > 1) {
        const int under = CharAt(*text, point.x(), point.y());
        if (under >= 0) {
            const auto [start, end] = clickCount == 2 ? WordAt(*text, under) : LineAt(*text, under);
            SetAnchor({page->Index(), start});
            caret_ = {page->Index(), end};
            ApplySelection();
        }
    }
    co_return true;
}

QCoro::Task<> PdfTabViewModel::ExtendSelectionAsync(PdfPageViewModel* page, double x, double y) {
    if (page == nullptr || page->Owner() != this || disposed_ || anchor_.Page < 0) co_return;
    const int version = ++extendVersion_;
    const int target = page->Index();
    const int first = std::min(anchor_.Page, target);
    const int last = std::max(anchor_.Page, target);
    extending_ = {version, first, last};
    const QPointer<PdfTabViewModel> self(this);
    auto geometry = EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self) co_return;
    // The next page's request waits at the worker's gate while this one is served, so that the worker does not
    // idle between the pages of a long drag; on the wire they still go one after another, in ascending order.
    std::optional<QCoro::Task<std::shared_ptr<const PageText>>> ahead;
    for (int i = first; i <= last; ++i) {
        // An overtaken extension would be dropped: it asks for nothing more.
        if (extendVersion_ != version || disposed_) co_return;
        auto reading = ahead ? std::move(*ahead) : TextOfAsync(i);
        ahead.reset();
        if (i < last && !texts_.contains(i + 1)) ahead.emplace(TextOfAsync(i + 1));
        co_await std::move(reading);
        if (!self) co_return;
    }
    if (extendVersion_ != version || anchor_.Page < 0) co_return;
    const auto cached = texts_.find(target);
    if (cached == texts_.end()) co_return;
    const PageText& text = *cached->second.Text;
    const QPointF point = ToPdf(*page, x, y);
    int caret = CaretAt(text, false, point.x(), point.y());
    // A page without characters adds nothing: the caret goes to its start after the anchor, else to its end.
    if (caret < 0) caret = target > anchor_.Page ? 0 : text.Length();
    caret_ = {target, caret};
    ApplySelection();
}

void PdfTabViewModel::ExtendSelection(PdfPageViewModel* page, double x, double y) {
    StartUiTask(ExtendSelectionAsync(page, x, y));
}

void PdfTabViewModel::extendSelection(PdfPageViewModel* page, double x, double y) {
    ExtendSelection(PageOrNull(page), x, y);
}

QCoro::Task<> PdfTabViewModel::SelectPageAsync() {
    ClearSelection();
    const int index = CurrentIndex();
    if (index < 0 || disposed_) co_return;
    const int version = extendVersion_;
    const QPointer<PdfTabViewModel> self(this);
    auto reading = TextOfAsync(index);
    const std::shared_ptr<const PageText> text = co_await std::move(reading);
    if (!self || disposed_ || extendVersion_ != version) co_return;
    SetAnchor({index, 0});
    caret_ = {index, text->Length()};
    ApplySelection();
}

void PdfTabViewModel::ClearSelection() {
    for (const int index : selectionShown_) {
        if (index < PageCount()) Page(index)->Selection()->Clear();
    }
    selectionShown_.clear();
    SetAnchor({});
    caret_ = {};
    ++extendVersion_;
    SetSelectedText({});
}

// ---- What is selected ----

std::pair<int, int> PdfTabViewModel::SelectionPages() const {
    if (anchor_.Page < 0) return {-1, -1};
    return {std::min(anchor_.Page, caret_.Page), std::max(anchor_.Page, caret_.Page)};
}

std::vector<PdfTabViewModel::TextRange> PdfTabViewModel::SelectedRanges() const {
    std::vector<TextRange> ranges;
    if (anchor_.Page < 0) return ranges;
    TextPosition start = anchor_;
    TextPosition end = caret_;
    if (std::tie(end.Page, end.Index) < std::tie(start.Page, start.Index)) std::swap(start, end);
    // Pages without a cached text are skipped.
    for (auto entry = texts_.lower_bound(start.Page); entry != texts_.end() && entry->first <= end.Page;
         ++entry) {
        const int length = entry->second.Text->Length();
        const int from = entry->first == start.Page ? std::clamp(start.Index, 0, length) : 0;
        const int to = entry->first == end.Page ? std::clamp(end.Index, 0, length) : length;
        if (from < to) ranges.push_back({entry->second.Text, entry->first, from, to});
    }
    return ranges;
}

void PdfTabViewModel::ApplySelection() {
    ShowSelection(true);
}

void PdfTabViewModel::ShowSelection(bool withText) {
    const int count = PageCount();
    std::set<int> shown;
    QStringList parts;
    for (const TextRange& range : SelectedRanges()) {
        if (range.Page >= count) continue;
        CachedText& cached = texts_.at(range.Page);
        // A page selected whole (every page between the ends of a long selection) keeps what it derived.
        const bool whole = range.From == 0 && range.To == range.Text->Length();
        std::vector<PdfRect> partRects;
        const std::vector<PdfRect>* rects = &partRects;
        if (whole) {
            if (!cached.WholeRects) cached.WholeRects = LineRects(*range.Text, range.From, range.To);
            rects = &*cached.WholeRects;
        } else {
            partRects = LineRects(*range.Text, range.From, range.To);
        }
        PdfPageViewModel& page = *Page(range.Page);
        QList<PageHighlight> highlights;
        highlights.reserve(static_cast<qsizetype>(rects->size()));
        for (const PdfRect& rect : *rects) highlights.append(Map(page, false, rect));
        page.Selection()->Reset(std::move(highlights));
        shown.insert(range.Page);
        if (!withText) continue;
        if (!whole) {
            parts.append(TextPart(*range.Text, range.From, range.To));
        } else {
            if (!cached.WholePart) cached.WholePart = TextPart(*range.Text, range.From, range.To);
            parts.append(*cached.WholePart);
        }
    }
    for (const int index : selectionShown_) {
        if (index < count && !shown.contains(index)) Page(index)->Selection()->Clear();
    }
    selectionShown_ = std::move(shown);
    if (withText) SetSelectedText(parts.join(u'\n'));
}

std::vector<PdfTabViewModel::PageQuads> PdfTabViewModel::SelectionQuads() const {
    std::vector<PageQuads> quads;
    for (const TextRange& range : SelectedRanges()) {
        if (range.Page >= PageCount()) continue;
        PageQuads page{{}, range.Page};
        for (const PdfRect& r : LineRects(*range.Text, range.From, range.To)) {
            page.Quads.insert(page.Quads.end(),
                              {r.Left, r.Top, r.Right, r.Top, r.Left, r.Bottom, r.Right, r.Bottom});
        }
        if (!page.Quads.empty()) quads.push_back(std::move(page));
    }
    return quads;
}

}  // namespace vantle::pdfvantle
