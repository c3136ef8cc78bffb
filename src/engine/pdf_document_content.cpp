// Content objects and links: listing them, telling how a text can change, and the content edit (delete,
// new text, new picture, move, add and delete links).
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/text.h"
#include "common/utf.h"
#include "engine/internal/content_edits.h"
#include "engine/internal/page_objects.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/internal/redaction.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// The longest address GetLinks reads, in bytes with the ending zero. A link with a longer one is
// still listed, without its address.
constexpr unsigned long MaxUriBytes = 65535;

[[noreturn]] void Fail(const std::string& message) {
    throw PdfException(PdfError::Unknown, message);
}

// These names are compared elsewhere: TextEditMode finds its object by the kind "text", so
// changing a name here means changing it there.
const char* KindName(int type) {
    switch (type) {
        case ObjText:
            return "text";
        case ObjPath:
            return "path";
        case ObjImage:
            return "image";
        case ObjShading:
            return "shading";
        case ObjForm:
            return "form";
        default:
            return "other";
    }
}

// Null is accepted, so a handle from FPDFPage_GetObject can be passed on unchecked. The four
// values mean something only when this returns true.
bool Bounds(PageObjectHandle object, float& left, float& bottom, float& right, float& top) {
    return object != nullptr && Pdfium::FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top);
}

// PDFium answers -1 when it cannot tell. That counts as embedded here, which is the stricter case
// in DecideMode.
bool IsEmbedded(FontHandle font) {
    return font != nullptr && Pdfium::FPDFFont_GetIsEmbedded(font) != 0;
}

}  // namespace

std::vector<PdfContentObject> PdfDocument::GetContentObjects(std::int32_t pageIndex) {
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    std::vector<PdfContentObject> objects;
    const int count = std::min(Pdfium::FPDFPage_CountObjects(page.Get()), MaxContentObjects);
    for (int i = 0; i < count; ++i) {
        PageObjectHandle object = Pdfium::FPDFPage_GetObject(page.Get(), i);
        float left = 0, bottom = 0, right = 0, top = 0;
        if (!Bounds(object, left, bottom, right, top)) continue;
        PdfContentObject item;
        // The index is the object's place on the page, not in the returned list: objects without
        // bounds leave gaps. Target looks the object up by this number.
        item.Index = i;
        const int type = Pdfium::FPDFPageObj_GetType(object);
        item.Kind = KindName(type);
        item.Left = left, item.Bottom = bottom, item.Right = right, item.Top = top;
        if (type == ObjText) {
            item.Text = pdfengine::ObjectText(object, textPage.Get());
            float size = 0;
            if (Pdfium::FPDFTextObj_GetFontSize(object, &size)) item.FontSize = size;
            if (FontHandle font = Pdfium::FPDFTextObj_GetFont(object)) {
                item.FontName = FontName(font);
                item.FontEmbedded = IsEmbedded(font);
            }
        }
        objects.push_back(std::move(item));
    }
    return objects;
}

std::vector<PdfLinkInfo> PdfDocument::GetLinks(std::int32_t pageIndex) {
    SyncLock lock(Pdfium::Sync());
    const DocumentHandle document = state_->Handle();
    ScopedPage page(state_->LoadPage(pageIndex));
    std::vector<PdfLinkInfo> links;
    // Annotations of all kinds are counted, so AnnotIndex is the page's own annotation index,
    // which is what DeleteLink expects back.
    for (int i = 0; i < Pdfium::FPDFPage_GetAnnotCount(page.Get()); ++i) {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page.Get(), i));
        if (!annotation || Pdfium::FPDFAnnot_GetSubtype(annotation.Get()) != AnnotLink) continue;
        RectF rect{};
        if (!Pdfium::FPDFAnnot_GetRect(annotation.Get(), &rect)) continue;
        PdfLinkInfo link;
        link.AnnotIndex = i;
        // A rectangle's corners may be stored in either order; sorting them keeps Left <= Right
        // and Bottom <= Top.
        link.Left = std::min(rect.Left, rect.Right), link.Right = std::max(rect.Left, rect.Right);
        link.Bottom = std::min(rect.Bottom, rect.Top), link.Top = std::max(rect.Bottom, rect.Top);
        LinkHandle handle = Pdfium::FPDFAnnot_GetLink(annotation.Get());
        ActionHandle action = handle != nullptr ? Pdfium::FPDFLink_GetAction(handle) : nullptr;
        if (action != nullptr && Pdfium::FPDFAction_GetType(action) == ActionUri) {
            // The first call only asks for the length, which includes the ending zero. A length of
            // 1 is therefore an empty address and is passed over.
            const unsigned long length = Pdfium::FPDFAction_GetURIPath(document, action, nullptr, 0);
            if (length >= 2 && length <= MaxUriBytes) {
                std::string uri(length, '\0');
                if (Pdfium::FPDFAction_GetURIPath(document, action, uri.data(), length) == length) {
                    uri.resize(length - 1);
                    link.Uri = IsValidUtf8(uri) ? uri : Utf16ToUtf8(Utf8ToUtf16(uri));
                }
            }
        } else if (handle != nullptr) {
            // A link can name its target directly or through its action; the action is asked only
            // when there is no direct target.
            DestinationHandle destination = Pdfium::FPDFLink_GetDest(document, handle);
            if (destination == nullptr && action != nullptr)
                destination = Pdfium::FPDFAction_GetDest(document, action);
            if (destination != nullptr)
                link.TargetPage = Pdfium::FPDFDest_GetDestPageIndex(document, destination);
        }
        // A link with neither an address nor a target page is listed too, so that it can still be
        // deleted.
        links.push_back(std::move(link));
    }
    return links;
}

// Foretells what SetObjectText would do, without changing the document. The lock is taken twice,
// once inside GetContentObjects and once for the check on the page, and is free in between.
PdfTextEditMode PdfDocument::TextEditMode(std::int32_t pageIndex, std::int32_t index, std::string_view text) {
    const std::vector<PdfContentObject> objects = GetContentObjects(pageIndex);
    const auto target = std::find_if(objects.begin(), objects.end(), [&](const PdfContentObject& o) {
        return o.Index == index && o.Kind == "text";
    });
    if (target == objects.end()) Fail("That text is no longer on the page.");
    // The letters already shown in a font are the evidence of what it can write. Fonts are matched
    // by name, so several objects add to the same evidence.
    std::string letters;
    for (const PdfContentObject& o : objects) {
        if (o.Kind == "text" && o.FontName == target->FontName) letters += o.Text;
    }
    const PdfTextEditMode mode = DecideMode(letters, target->FontEmbedded, text);
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    return CheckedMode(mode, target->FontEmbedded, state_->Handle(), page.Get(),
                       Pdfium::FPDFPage_GetObject(page.Get(), index), text);
}

namespace {

// What a text the object's own font cannot write becomes: the standard font takes Latin-1, nothing else can.
PdfTextEditMode OutsideTheFont(std::string_view text) {
    // One letter outside Latin-1 decides for the whole text: "é" (U+00E9) passes, "€" (U+20AC)
    // makes it Unsupported.
    for (std::size_t at = 0; at < text.size();)
        if (NextCodePoint(text, at) >= 0x100) return PdfTextEditMode::Unsupported;
    return PdfTextEditMode::StandardFont;
}

}  // namespace

// An embedded font is trusted only with letters already seen in it; a font that is not embedded is
// also trusted with all of Latin-1. With the letters "Total" and the text "late", the "e" is
// unseen: StandardFont if embedded, InPlace if not. An empty text is InPlace.
PdfTextEditMode DecideMode(std::string_view letters, bool embedded, std::string_view text) {
    std::unordered_set<char32_t> known;
    for (std::size_t at = 0; at < letters.size();) known.insert(NextCodePoint(letters, at));
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        // White space proves nothing at this point; for embedded fonts CheckedMode tests it
        // afterwards.
        if (u_isUWhiteSpace(static_cast<UChar32>(c))) continue;
        if (!known.contains(c) && (embedded || c >= 0x100)) return OutsideTheFont(text);
    }
    return PdfTextEditMode::InPlace;
}

// PDFium reads the UTF-16 text up to its ending zero, so a zero character inside the text would
// cut it short.
bool SetText(PageObjectHandle object, std::string_view text) {
    const std::u16string units = Utf8ToUtf16(text);
    return Pdfium::FPDFText_SetText(object, units.c_str());
}

namespace {

// Uses the same test as DecideMode, so whatever was skipped there as white space leads to the
// check in CheckedMode.
bool HasWhiteSpace(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (u_isUWhiteSpace(static_cast<UChar32>(NextCodePoint(text, at)))) return true;
    return false;
}

// Whether the object's font writes every letter of the text, white space included. White space counts as
// present in any font, yet a subset font can lack it: its words are set apart by position, and the page's
// text shows spaces only because text extraction puts them back in. Written in such a font, a space would
// come out as a missing letter. The text is set on a scratch object in the same font, read back letter by
// letter (leaving out the spaces extraction makes up) and taken off the page again.
bool FontWritesText(DocumentHandle document, PageHandle page, PageObjectHandle object, std::string_view text) {
    const FontHandle font = Pdfium::FPDFTextObj_GetFont(object);
    if (font == nullptr) return false;
    // The size of 12 has no bearing on the answer, since only the letters are compared.
    PageObjectHandle scratch = Pdfium::FPDFPageObj_CreateTextObj(document, font, 12);
    if (scratch == nullptr) return false;
    if (!SetText(scratch, text)) {
        // Until it is inserted, the scratch object belongs to this function, which must free it on
        // failure.
        Pdfium::FPDFPageObj_Destroy(scratch);
        return false;
    }
    Pdfium::FPDFPage_InsertObject(page, scratch);
    std::u32string written;
    {
        // The text page is loaded after the insertion, or it would not contain the scratch object.
        // The block closes it before that object is removed and destroyed, because it still refers
        // to it. If it cannot be loaded, nothing is read back and the comparison fails.
        ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page));
        const int count = textPage ? Pdfium::FPDFText_CountChars(textPage.Get()) : 0;
        for (int i = 0; i < count; ++i) {
            // Extraction covers the whole page; only the letters that come from the scratch object
            // count.
            if (Pdfium::FPDFText_GetTextObject(textPage.Get(), i) != scratch) continue;
            if (Pdfium::FPDFText_IsGenerated(textPage.Get(), i) == 1) continue;
            written.push_back(static_cast<char32_t>(Pdfium::FPDFText_GetUnicode(textPage.Get(), i)));
        }
    }
    // Removing the object hands it back to the caller. If removal fails the page still owns it,
    // and destroying it would free it twice.
    if (Pdfium::FPDFPage_RemoveObject(page, scratch)) Pdfium::FPDFPageObj_Destroy(scratch);
    std::u32string wanted;
    for (std::size_t at = 0; at < text.size();) wanted.push_back(NextCodePoint(text, at));
    // Order and number must match as well: "a b" read back as "ab" means the font has no space.
    return written == wanted;
}

}  // namespace

// The scratch test costs a text extraction of the page, so it runs only where it can change the
// answer: an in-place edit in an embedded font with white space in the text. When the test fails,
// the text is judged for the standard font instead.
PdfTextEditMode CheckedMode(PdfTextEditMode mode, bool embedded, DocumentHandle document, PageHandle page,
                            PageObjectHandle object, std::string_view text) {
    if (mode != PdfTextEditMode::InPlace || !embedded || !HasWhiteSpace(text)) return mode;
    return FontWritesText(document, page, object, text) ? mode : OutsideTheFont(text);
}

// Makes the same decision as TextEditMode, but on a page that is already open for editing. It
// reads every text object on the page, without the MaxContentObjects limit.
PdfTextEditMode ModeOnPage(DocumentHandle document, PageHandle page, PageObjectHandle object,
                           std::string_view text) {
    const FontHandle font = Pdfium::FPDFTextObj_GetFont(object);
    const bool embedded = IsEmbedded(font);
    const std::string name = font != nullptr ? FontName(font) : std::string();
    std::string letters;
    {
        // The block closes this text page before CheckedMode puts its scratch object on the page.
        ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page));
        const int count = Pdfium::FPDFPage_CountObjects(page);
        for (int i = 0; i < count; ++i) {
            PageObjectHandle other = Pdfium::FPDFPage_GetObject(page, i);
            if (other == nullptr || Pdfium::FPDFPageObj_GetType(other) != ObjText) continue;
            const FontHandle otherFont = Pdfium::FPDFTextObj_GetFont(other);
            if (otherFont == nullptr || FontName(otherFont) != name) continue;
            letters += pdfengine::ObjectText(other, textPage.Get());
        }
    }
    return CheckedMode(DecideMode(letters, embedded, text), embedded, document, page, object, text);
}

// An edit names its object by an index from an earlier listing, and the page may have changed
// since. When the edit carries a box, each side must still lie within 1 point: a left side listed
// at 72 passes at 72.6 and fails at 73.5. Without four numbers in the box, the index alone
// decides.
PageObjectHandle Target(PageHandle page, const PdfContentEdit& edit) {
    const int count = Pdfium::FPDFPage_CountObjects(page);
    // An index out of range gives null, which Bounds turns down, so both cases end in the same
    // message.
    PageObjectHandle object =
        edit.Index >= 0 && edit.Index < count ? Pdfium::FPDFPage_GetObject(page, edit.Index) : nullptr;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!Bounds(object, left, bottom, right, top)) Fail("That object is no longer on the page.");
    if (edit.Box.size() == 4) {
        const double bounds[] = {left, bottom, right, top};
        for (std::size_t i = 0; i < 4; ++i) {
            // Written so that a box that is no number fails the comparison.
            if (!(std::fabs(bounds[i] - edit.Box[i]) <= 1)) Fail("That object is no longer on the page.");
        }
    }
    return object;
}

// When the standard font is used, the old object is destroyed and a new one takes its place. The
// caller must not use the handle afterwards without first finding it on the page again.
void SetObjectText(DocumentHandle document, PageHandle page, PageObjectHandle object,
                   const PdfContentEdit& edit) {
    if (Pdfium::FPDFPageObj_GetType(object) != ObjText) Fail("That is not text.");
    std::string text;
    text.reserve(edit.Text.size());
    // A text object is a single line, so line breaks become spaces. Dropping the carriage return
    // keeps a Windows line break from giving two: "a\r\nb" becomes "a b".
    for (const char c : edit.Text) {
        if (c == '\r') continue;
        text.push_back(c == '\n' ? ' ' : c);
    }
    // The mode is worked out anew from the page as it is now, and not taken from an earlier
    // TextEditMode answer.
    const PdfTextEditMode mode = ModeOnPage(document, page, object, text);
    if (mode == PdfTextEditMode::Unsupported)
        Fail("The document's font has no letters for this text: add a text box instead.");
    if (mode == PdfTextEditMode::InPlace) {
        if (!SetText(object, text)) Fail("The text could not be changed.");
        return;
    }
    // Values that cannot be read fall back to a plain look: size 12, no transformation, opaque
    // black.
    float size = 0;
    if (!Pdfium::FPDFTextObj_GetFontSize(object, &size)) size = 12;
    Matrix matrix{1, 0, 0, 1, 0, 0};
    if (!Pdfium::FPDFPageObj_GetMatrix(object, &matrix)) matrix = {1, 0, 0, 1, 0, 0};
    unsigned int r = 0, g = 0, b = 0, a = 255;
    if (!Pdfium::FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) r = g = b = 0, a = 255;
    // The new object is completed before the old one is touched, so a failure up to that point
    // leaves the old text in place. The scoped handle frees the new one in that case.
    ScopedPageObject replacement(Pdfium::FPDFPageObj_NewTextObj(document, "Helvetica", size));
    if (!replacement || !SetText(replacement.Get(), text)) Fail("The text could not be changed.");
    Pdfium::FPDFPageObj_SetFillColor(replacement.Get(), r, g, b, a);
    // The old object's matrix puts the new text at the same place, scale and slant.
    Pdfium::FPDFPageObj_Transform(replacement.Get(), matrix.A, matrix.B, matrix.C, matrix.D, matrix.E,
                                  matrix.F);
    if (Pdfium::FPDFPage_RemoveObject(page, object)) Pdfium::FPDFPageObj_Destroy(object);
    // Insertion appends the object and hands it to the page, hence Release. ApplyContent relies on
    // it being the last object.
    Pdfium::FPDFPage_InsertObject(page, replacement.Release());
}

// Only the picture data is exchanged. The object keeps its matrix, so the new picture fills the
// old area whatever its own proportions are.
void ReplaceImage(PageObjectHandle object, std::span<const std::uint8_t> bytes) {
    if (Pdfium::FPDFPageObj_GetType(object) != ObjImage) Fail("That is not a picture.");
    // The size comes from the header, so a huge picture is refused before any of it is decoded.
    const auto size = PictureCodec::ReadSize(bytes);
    if (!size) throw PdfException(PdfError::InvalidFormat, "The picture could not be read.");
    if (size->Pixels() > MaxReplacedPicturePixels)
        throw PdfException(PdfError::TooLarge, "The picture is too large.");
    const Picture picture = PictureCodec::Decode(bytes, MaxReplacedPicturePixels);
    // The bitmap uses the memory of picture without copying it, so picture must outlive it; the
    // order of declaration sees to that.
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(picture.Width, picture.Height, BitmapBgra,
                                                    picture.Bgra.get(), static_cast<int>(picture.Stride())));
    if (!bitmap || !Pdfium::FPDFImageObj_SetBitmap(nullptr, 0, object, bitmap.Get()))
        Fail("The picture could not be replaced.");
}

void AddLink(PageHandle page, const PdfContentEdit& edit) {
    const auto address = NormalizeLinkAddress(TrimWhiteSpace(edit.Uri));
    if (!address) Fail("Enter a web address starting with https:// (or a mailto: address).");
    const auto& box = edit.Box;
    // The comparisons are negated so that a side that is not a number fails them. Infinity would
    // pass them (infinity - 0 >= 2), which is why each value is also checked to be finite.
    if (box.size() != 4 || !(box[2] - box[0] >= 2) || !(box[3] - box[1] >= 2) ||
        !std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); }))
        Fail("Draw the area of the link first.");
    ScopedAnnotation annotation(Pdfium::FPDFPage_CreateAnnot(page, AnnotLink));
    if (!annotation) Fail("The link could not be added.");
    // The box runs left, bottom, right, top, but RectF runs left, top, right, bottom, so the
    // values at 3 and 1 change places.
    const RectF rect{static_cast<float>(box[0]), static_cast<float>(box[3]), static_cast<float>(box[2]),
                     static_cast<float>(box[1])};
    if (!Pdfium::FPDFAnnot_SetRect(annotation.Get(), &rect) ||
        !Pdfium::FPDFAnnot_SetURI(annotation.Get(), address->c_str())) {
        // The half-made annotation goes with the request, which fails as a whole.
        Fail("The link could not be added.");
    }
    Pdfium::FPDFAnnot_SetBorder(annotation.Get(), 0, 0, 0);
}

// Links are annotations and not part of the page's content, so both link actions finish in the
// first switch. The other actions find their object, render the page, make the change, and then
// have the content written and compared with that render. An unknown action is refused before
// anything is touched.
void ApplyContent(DocumentHandle document, PageHandle page, std::int32_t pageIndex,
                  const PdfContentEdit& edit) {
    switch (edit.Action) {
        case PdfContentAction::AddLink:
            AddLink(page, edit);
            return;
        case PdfContentAction::DeleteLink: {
            bool removed = false;
            if (edit.Index >= 0 && edit.Index < Pdfium::FPDFPage_GetAnnotCount(page)) {
                bool isLink = false;
                {
                    // The annotation handle is closed at the end of this block, before the
                    // annotation it refers to is removed.
                    ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, edit.Index));
                    isLink = annotation && Pdfium::FPDFAnnot_GetSubtype(annotation.Get()) == AnnotLink;
                }
                removed = isLink && Pdfium::FPDFPage_RemoveAnnot(page, edit.Index);
            }
            if (!removed) Fail("That link is no longer on the page.");
            return;
        }
        case PdfContentAction::Delete:
        case PdfContentAction::SetText:
        case PdfContentAction::ReplaceImage:
        case PdfContentAction::Move:
            break;
        default:
            Fail("That change is not known.");
    }
    PageObjectHandle target = Target(page, edit);
    // What the edit may change: the object where it was and where it ends up. Everything else must render as
    // before once the page's content is written anew.
    std::vector<PdfRect> changing;
    float left = 0, bottom = 0, right = 0, top = 0;
    // Target has already read these bounds with success, so the result needs no second check.
    Pdfium::FPDFPageObj_GetBounds(target, &left, &bottom, &right, &top);
    changing.push_back({left, bottom, right, top});
    // This must come before the change: it is the picture of the page that the rewritten content
    // is held against.
    const PageRender before = RenderForCheck(page);
    switch (edit.Action) {
        case PdfContentAction::Delete:
            if (Pdfium::FPDFPage_RemoveObject(page, target)) Pdfium::FPDFPageObj_Destroy(target);
            break;
        case PdfContentAction::SetText:
            SetObjectText(document, page, target, edit);
            break;
        case PdfContentAction::ReplaceImage:
            if (!edit.Image) Fail("Choose a picture.");
            ReplaceImage(target, *edit.Image);
            break;
        default:
            // Only Move gets here, since the first switch turned away everything unknown. The
            // matrix is a pure shift by Dx and Dy in page space.
            Pdfium::FPDFPageObj_Transform(target, 1, 0, 0, 1, edit.Dx, edit.Dy);
            break;
    }
    // A text given in a standard font is a new object, appended; the others stay where they were.
    PageObjectHandle changed = nullptr;
    if (edit.Action == PdfContentAction::Move || edit.Action == PdfContentAction::ReplaceImage)
        changed = target;
    if (edit.Action == PdfContentAction::SetText) {
        const int now = Pdfium::FPDFPage_CountObjects(page);
        // Starts from the last object, where SetObjectText puts a replacement. If the old handle
        // is still found on the page, the text was changed in place. By now target may point to a
        // destroyed object, so it is only compared, never passed to PDFium.
        changed = now > 0 ? Pdfium::FPDFPage_GetObject(page, now - 1) : nullptr;
        for (int i = 0; i < now; ++i)
            if (Pdfium::FPDFPage_GetObject(page, i) == target) changed = target;
    }
    // For an object from 50 to 80 moved right by 100, both 50 to 80 and 150 to 180 may look
    // different afterwards. A longer text likewise needs its new, wider bounds.
    if (changed != nullptr && Pdfium::FPDFPageObj_GetBounds(changed, &left, &bottom, &right, &top))
        changing.push_back({left, bottom, right, top});
    WriteContentAsRendered(document, page, pageIndex, before, changing,
                           "The page could not be written without changing the rest of it.",
                           "The page could not be written.");
}

}  // namespace vantle::pdfengine
