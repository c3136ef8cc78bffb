/*
 * Turns page edits and create requests into one flat run of values and rebuilds them on the
 * reading side. An edit is a kind byte, its page list and then the fields of that kind; a create
 * request is a kind byte and its fields. Nothing in the run names a field or gives the length of a
 * record, so writer and reader must agree on order and width, and a change on one side needs the
 * same change on the other. An edit list is written in two passes, CheckWritable over the whole
 * list and then WriteOne per edit. Reading takes one pass, and a failure leaves by exception with
 * no partial list returned.
 */
#include "engine/worker/pdf_edit_wire.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "common/errors.h"
#include "common/json.h"
#include "engine/pdf_content.h"
#include "engine/pdf_form_field.h"
#include "engine/pdf_page_items.h"
#include "engine/pdf_redaction.h"

namespace vantle::pdfengine {

namespace {

// The reading side's refusal. CheckCount throws the same text as an ArgumentException on the
// writing side, so the exception type tells bad input from a bad argument.
[[noreturn]] void RefuseCount() {
    throw InvalidDataException(std::string(PdfEditWire::InvalidCount));
}

// Serves both a kind without a case in Read and a known kind whose page list has the wrong length,
// so the message alone does not tell the two apart.
[[noreturn]] void UnknownEdit(unsigned kind) {
    throw InvalidDataException("Unknown edit " + std::to_string(kind) + ".");
}

// Kinds whose page list holds exactly the edit's one page.
bool HasOnePage(std::uint8_t kind) {
    // A kind added to the encoding must be listed here if its edit is built from a single page;
    // otherwise Read hands it page 0. Unknown kinds give false as well and are refused later, by
    // the default case in Read.
    switch (kind) {
        case PdfEditWire::AddText:
        case PdfEditWire::Mark:
        case PdfEditWire::MarkDelete:
        case PdfEditWire::MarkPlace:
        case PdfEditWire::FieldValue:
        case PdfEditWire::FieldCreate:
        case PdfEditWire::FieldUpdate:
        case PdfEditWire::FieldDelete:
        case PdfEditWire::TextLayer:
        case PdfEditWire::Redact:
        case PdfEditWire::Content:
            return true;
        default:
            return false;
    }
}

// The limit is taken as 64 bits so that the int32 limits and the uint32 limit of the text layer
// both fit unchanged. The limit itself passes: with MaxEdits, 1000 edits are accepted and 1001 are
// refused.
void CheckCount(std::size_t count, std::int64_t maximum) {
    if (count > static_cast<std::size_t>(maximum)) {
        throw ArgumentException(std::string(PdfEditWire::InvalidCount), "edits");
    }
}

// What Write checks before it writes anything: the list's counts and the record types.
void CheckWritable(std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    CheckCount(edits.size(), PdfEditWire::MaxEdits);
    for (const auto& edit : edits) {
        // Has to come before the page count, which already goes through the pointer.
        if (!edit) throw ArgumentNullException("edits");
        CheckCount(edit->Pages()->size(), PdfEditWire::MaxPages);
        const PdfPageEdit* e = edit.get();
        if (const auto* create = dynamic_cast<const PdfFieldCreateEdit*>(e)) {
            // A spec without an option list has nothing to count; WriteSpec sends it as a count of
            // 0.
            if (create->Spec.Options) CheckCount(create->Spec.Options->size(), PdfEditWire::MaxOptions);
        } else if (const auto* update = dynamic_cast<const PdfFieldUpdateEdit*>(e)) {
            if (update->Spec.Options) CheckCount(update->Spec.Options->size(), PdfEditWire::MaxOptions);
        } else if (const auto* redact = dynamic_cast<const PdfRedactEdit*>(e)) {
            CheckCount(redact->Areas.size(), PdfEditWire::MaxAreas);
        } else if (const auto* layer = dynamic_cast<const PdfTextLayerEdit*>(e)) {
            // WriteOne dereferences the layer to write its bytes, so a missing one must be caught
            // in this pass, before the edit count has gone out.
            if (!layer->Layer) throw ArgumentNullException("edits");
            CheckCount(layer->Layer->size(), PdfEditWire::MaxTextLayerBytes);
        } else if (!dynamic_cast<const PdfCropEdit*>(e) && !dynamic_cast<const PdfResizeEdit*>(e) &&
                   !dynamic_cast<const PdfTextStampEdit*>(e) && !dynamic_cast<const PdfAddTextEdit*>(e) &&
                   !dynamic_cast<const PdfMarkEdit*>(e) && !dynamic_cast<const PdfMarkDeleteEdit*>(e) &&
                   !dynamic_cast<const PdfMarkPlaceEdit*>(e) && !dynamic_cast<const PdfFieldValueEdit*>(e) &&
                   !dynamic_cast<const PdfFlattenEdit*>(e) && !dynamic_cast<const PdfFieldDeleteEdit*>(e) &&
                   !dynamic_cast<const PdfRemoveHiddenEdit*>(e) &&
                   !dynamic_cast<const PdfApplyRedactionsEdit*>(e) &&
                   !dynamic_cast<const PdfContentEdit*>(e)) {
            // WriteOne has no closing else: an edit type it does not know would write nothing
            // although the leading count includes it, and the reader would take the next bytes for
            // that edit. This refusal prevents that, so a new edit type needs a place here as well
            // as in WriteOne and Read.
            throw ArgumentException("Unknown edit " + std::string(e->TypeName()) + ".", "edits");
        }
    }
}

// Relies on CheckWritable having passed the edit. The type is found by dynamic_cast, which also
// matches derived classes, so a type derived from another one in this chain would have to be
// tested before its base.
void WriteOne(PdfWireWriter& writer, const PdfPageEdit& edit) {
    const PdfPageEdit* e = &edit;
    // The common start of a record. Read takes the kind and the pages before it looks at the kind,
    // so a record without this start, even for an edit that needs no pages, would put the reader
    // out of step.
    const auto head = [&](std::uint8_t kind) {
        writer.WriteByte(kind);
        PdfEditWire::Pages(writer, *edit.Pages());
    };
    if (const auto* crop = dynamic_cast<const PdfCropEdit*>(e)) {
        head(PdfEditWire::Crop);
        // The order here is left, top, right, bottom, while mark places, redaction areas and field
        // rectangles go left, bottom, right, top. All are float64, so a mix-up would not fail but
        // would swap the values silently.
        writer.WriteFloat64(crop->Left);
        writer.WriteFloat64(crop->Top);
        writer.WriteFloat64(crop->Right);
        writer.WriteFloat64(crop->Bottom);
        writer.WriteBool(crop->Auto);
        writer.WriteFloat64(crop->Padding);
    } else if (const auto* resize = dynamic_cast<const PdfResizeEdit*>(e)) {
        head(PdfEditWire::Resize);
        writer.WriteFloat64(resize->Width);
        writer.WriteFloat64(resize->Height);
    } else if (const auto* stamp = dynamic_cast<const PdfTextStampEdit*>(e)) {
        head(PdfEditWire::Stamp);
        writer.WriteText(stamp->Template);
        writer.WriteInt32(static_cast<std::int32_t>(stamp->Position));
        writer.WriteFloat64(stamp->FontSize);
        writer.WriteUInt32(stamp->Color);
        writer.WriteFloat64(stamp->Opacity);
        writer.WriteFloat64(stamp->Margin);
        writer.WriteFloat64(stamp->Rotation);
        writer.WriteInt32(stamp->StartNumber);
        writer.WriteText(stamp->FileName);
        writer.WriteText(stamp->Date);
    } else if (const auto* text = dynamic_cast<const PdfAddTextEdit*>(e)) {
        head(PdfEditWire::AddText);
        writer.WriteText(text->Text);
        writer.WriteFloat64(text->X);
        writer.WriteFloat64(text->Y);
        writer.WriteFloat64(text->FontSize);
        writer.WriteUInt32(text->Color);
        writer.WriteInt32(static_cast<std::int32_t>(text->Font));
        writer.WriteBool(text->Bold);
        writer.WriteBool(text->Italic);
    } else if (const auto* mark = dynamic_cast<const PdfMarkEdit*>(e)) {
        head(PdfEditWire::Mark);
        // The page inside the JSON does not count on the other side: ReadMark replaces it with the
        // page from the record's page list.
        writer.WriteText(mark->Mark->ToJson());
    } else if (const auto* remove = dynamic_cast<const PdfMarkDeleteEdit*>(e)) {
        head(PdfEditWire::MarkDelete);
        writer.WriteText(remove->Id);
    } else if (const auto* place = dynamic_cast<const PdfMarkPlaceEdit*>(e)) {
        head(PdfEditWire::MarkPlace);
        writer.WriteText(place->Id);
        writer.WriteFloat64(place->Left);
        writer.WriteFloat64(place->Bottom);
        writer.WriteFloat64(place->Right);
        writer.WriteFloat64(place->Top);
    } else if (const auto* value = dynamic_cast<const PdfFieldValueEdit*>(e)) {
        head(PdfEditWire::FieldValue);
        writer.WriteInt32(value->AnnotIndex);
        // Each optional value goes out as a flag followed by a value, with a filler when it is
        // absent, so the reader can read the same sequence whatever is set. An edit that only sets
        // Checked to true sends false, empty text, true, true, false, 0 after the annotation
        // index.
        writer.WriteBool(value->Text.has_value());
        writer.WriteText(value->Text.value_or(std::string()));
        writer.WriteBool(value->Checked.has_value());
        writer.WriteBool(value->Checked.value_or(false));
        writer.WriteBool(value->OptionIndex.has_value());
        writer.WriteInt32(value->OptionIndex.value_or(0));
    } else if (dynamic_cast<const PdfFlattenEdit*>(e)) {
        // The kind and the page list are the whole record.
        head(PdfEditWire::Flatten);
    } else if (const auto* create = dynamic_cast<const PdfFieldCreateEdit*>(e)) {
        head(PdfEditWire::FieldCreate);
        PdfEditWire::WriteSpec(writer, create->Spec);
    } else if (const auto* update = dynamic_cast<const PdfFieldUpdateEdit*>(e)) {
        head(PdfEditWire::FieldUpdate);
        writer.WriteInt32(update->WidgetIndex);
        PdfEditWire::WriteSpec(writer, update->Spec);
    } else if (const auto* fieldDelete = dynamic_cast<const PdfFieldDeleteEdit*>(e)) {
        head(PdfEditWire::FieldDelete);
        writer.WriteInt32(fieldDelete->WidgetIndex);
    } else if (const auto* layer = dynamic_cast<const PdfTextLayerEdit*>(e)) {
        head(PdfEditWire::TextLayer);
        // Read expects this as a uint32 length followed by that many bytes.
        writer.WriteBlob(*layer->Layer);
    } else if (const auto* redact = dynamic_cast<const PdfRedactEdit*>(e)) {
        head(PdfEditWire::Redact);
        writer.WriteUInt32(redact->Fill);
        // CheckWritable has already held the number of areas to MaxAreas, so the cast to int32
        // loses nothing.
        writer.WriteInt32(static_cast<std::int32_t>(redact->Areas.size()));
        for (const PdfRect& area : redact->Areas) {
            writer.WriteFloat64(area.Left);
            writer.WriteFloat64(area.Bottom);
            writer.WriteFloat64(area.Right);
            writer.WriteFloat64(area.Top);
        }
    } else if (const auto* apply = dynamic_cast<const PdfApplyRedactionsEdit*>(e)) {
        head(PdfEditWire::ApplyRedactions);
        writer.WriteUInt32(apply->Fill);
    } else if (dynamic_cast<const PdfRemoveHiddenEdit*>(e)) {
        head(PdfEditWire::RemoveHidden);
    } else if (const auto* content = dynamic_cast<const PdfContentEdit*>(e)) {
        head(PdfEditWire::Content);
        writer.WriteText(content->ToJson());
    }
}

// An empty list is refused just like one with several pages, which also keeps front() from being
// called on an empty vector. An AddText record with two pages ends as "Unknown edit 4."
std::int32_t OnlyPage(std::uint8_t kind, const std::vector<std::int32_t>& pages) {
    if (pages.size() != 1) UnknownEdit(kind);
    return pages.front();
}

}  // namespace

void PdfEditWire::Write(PdfWireWriter& writer, std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    // Must stay ahead of the first write: once the count is out, a refusal would leave a
    // half-written list with the receiver.
    CheckWritable(edits);
    writer.WriteInt32(static_cast<std::int32_t>(edits.size()));
    for (const auto& edit : edits) WriteOne(writer, *edit);
}

// Leaves the reader just behind the last edit when it succeeds. After an exception the position is
// somewhere inside a record, and the edits built so far are released.
PdfEditList PdfEditWire::Read(PdfWireReader& reader) {
    // The count is checked before the reserve below, so a damaged value is refused instead of
    // being turned into an allocation.
    const std::int32_t count = Count(reader, MaxEdits);
    PdfEditList edits;
    edits.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t kind = reader.ReadByte();
        // Read for unknown kinds too, so an unknown kind with an oversized page count is reported
        // as a bad count and not as an unknown edit.
        std::vector<std::int32_t> pages = ReadPages(reader);
        // The 0 is only a filler for the kinds that take the whole list or no page; their cases do
        // not use it. OnlyPage runs before any case moves the list away.
        const std::int32_t page = HasOnePage(kind) ? OnlyPage(kind, pages) : 0;
        switch (kind) {
            case Crop: {
                auto edit = std::make_shared<PdfCropEdit>(std::move(pages));
                edit->Left = reader.ReadFloat64();
                edit->Top = reader.ReadFloat64();
                edit->Right = reader.ReadFloat64();
                edit->Bottom = reader.ReadFloat64();
                edit->Auto = reader.ReadBool();
                edit->Padding = reader.ReadFloat64();
                edits.push_back(std::move(edit));
                break;
            }
            case Resize: {
                // Read into locals first because C++ does not fix the order in which function
                // arguments are evaluated; two reads inside the call could swap width and height.
                const double width = reader.ReadFloat64();
                const double height = reader.ReadFloat64();
                edits.push_back(std::make_shared<PdfResizeEdit>(std::move(pages), width, height));
                break;
            }
            case Stamp: {
                auto edit = std::make_shared<PdfTextStampEdit>(std::move(pages));
                edit->Template = reader.ReadText();
                edit->Position = static_cast<StampPosition>(reader.ReadInt32());
                edit->FontSize = reader.ReadFloat64();
                edit->Color = reader.ReadUInt32();
                edit->Opacity = reader.ReadFloat64();
                edit->Margin = reader.ReadFloat64();
                edit->Rotation = reader.ReadFloat64();
                edit->StartNumber = reader.ReadInt32();
                edit->FileName = reader.ReadText();
                edit->Date = reader.ReadText();
                edits.push_back(std::move(edit));
                break;
            }
            case AddText: {
                auto edit = std::make_shared<PdfAddTextEdit>(page);
                edit->Text = reader.ReadText();
                edit->X = reader.ReadFloat64();
                edit->Y = reader.ReadFloat64();
                edit->FontSize = reader.ReadFloat64();
                edit->Color = reader.ReadUInt32();
                // A number outside the range is pulled to the nearest end instead of refusing the
                // edit: 7 becomes 2 and -1 becomes 0. The cast therefore sees only 0 to 2, and a
                // further font family needs the upper bound raised.
                edit->Font = static_cast<PdfFontFamily>(std::clamp(reader.ReadInt32(), 0, 2));
                edit->Bold = reader.ReadBool();
                edit->Italic = reader.ReadBool();
                edits.push_back(std::move(edit));
                break;
            }
            case Mark:
                // A single read in the call, so the order of evaluation does not matter here.
                edits.push_back(std::make_shared<PdfMarkEdit>(
                    std::make_shared<const PdfMark>(ReadMark(reader.ReadText(), page))));
                break;
            case MarkDelete:
                edits.push_back(std::make_shared<PdfMarkDeleteEdit>(page, reader.ReadText()));
                break;
            case MarkPlace: {
                // Five reads that must happen in the order written, hence the locals instead of
                // reads among the constructor's arguments.
                std::string id = reader.ReadText();
                const double left = reader.ReadFloat64();
                const double bottom = reader.ReadFloat64();
                const double right = reader.ReadFloat64();
                const double top = reader.ReadFloat64();
                edits.push_back(
                    std::make_shared<PdfMarkPlaceEdit>(page, std::move(id), left, bottom, right, top));
                break;
            }
            case FieldValue:
                edits.push_back(ReadFieldValue(reader, page));
                break;
            case Flatten:
                edits.push_back(std::make_shared<PdfFlattenEdit>(std::move(pages)));
                break;
            // The page list must still hold exactly one page, as this kind is in HasOnePage, even
            // though its value has no effect.
            case FieldCreate:
                // The spec's own page decides; the one sent in the page list is not used.
                edits.push_back(std::make_shared<PdfFieldCreateEdit>(ReadSpec(reader)));
                break;
            case FieldUpdate: {
                // The widget index stands before the spec in the record; reading both inside the
                // call would leave their order to the compiler.
                const std::int32_t widget = reader.ReadInt32();
                edits.push_back(std::make_shared<PdfFieldUpdateEdit>(page, widget, ReadSpec(reader)));
                break;
            }
            case FieldDelete:
                edits.push_back(std::make_shared<PdfFieldDeleteEdit>(page, reader.ReadInt32()));
                break;
            case TextLayer: {
                const std::uint32_t length = reader.ReadUInt32();
                // Tested before ReadBytes is asked for that many bytes. A length of 16777216 is
                // accepted, one byte more is refused.
                if (length > MaxTextLayerBytes) RefuseCount();
                edits.push_back(std::make_shared<PdfTextLayerEdit>(
                    page, std::make_shared<const std::vector<std::uint8_t>>(reader.ReadBytes(length))));
                break;
            }
            case Redact: {
                const std::uint32_t fill = reader.ReadUInt32();
                // This count hides the edit count of the outer loop, but only inside this case;
                // the outer loop goes on with its own.
                const std::int32_t count = Count(reader, MaxAreas);
                std::vector<PdfRect> areas;
                areas.reserve(static_cast<std::size_t>(count));
                for (std::int32_t a = 0; a < count; ++a) {
                    PdfRect area;
                    area.Left = reader.ReadFloat64();
                    area.Bottom = reader.ReadFloat64();
                    area.Right = reader.ReadFloat64();
                    area.Top = reader.ReadFloat64();
                    areas.push_back(area);
                }
                edits.push_back(std::make_shared<PdfRedactEdit>(page, std::move(areas), fill));
                break;
            }
            case ApplyRedactions:
                edits.push_back(
                    std::make_shared<PdfApplyRedactionsEdit>(std::move(pages), reader.ReadUInt32()));
                break;
            case RemoveHidden:
                // The page list was read to keep the reader in step, but it is dropped: the edit
                // is built without pages, whatever the record named.
                edits.push_back(std::make_shared<PdfRemoveHiddenEdit>());
                break;
            case Content: {
                // The JSON null reads as no edit; text that is not JSON at all fails in the reading.
                const std::string json = reader.ReadText();
                // With exceptions turned off, malformed text gives a discarded value, which is not
                // null, and so goes on to FromJson. Parsing instead of comparing the text also
                // catches a null with white space around it.
                if (Json::parse(json, nullptr, false).is_null())
                    throw InvalidDataException("Invalid content edit.");
                const std::shared_ptr<PdfContentEdit> read = PdfContentEdit::FromJson(json);
                // A copy of the record read, whose pages are the list's one page.
                auto edit = std::make_shared<PdfContentEdit>(page);
                // The fields are copied one by one, so a field added to PdfContentEdit and its
                // JSON must be added here too, or it gets lost between sender and worker without
                // an error.
                edit->Action = read->Action;
                edit->Index = read->Index;
                edit->Box = read->Box;
                edit->Text = read->Text;
                edit->Image = read->Image;
                edit->Dx = read->Dx;
                edit->Dy = read->Dy;
                edit->Uri = read->Uri;
                edits.push_back(std::move(edit));
                break;
            }
            default:
                // An unknown record cannot be skipped: it carries no length, so the start of the
                // next edit cannot be found.
                UnknownEdit(kind);
        }
    }
    return edits;
}

// Create kinds have a numbering of their own that overlaps the edit kinds: 1 is a blank document
// here and a crop in an edit list. The caller has to know which of the two it is reading. No page
// list follows the kind.
PdfCreateRequest PdfEditWire::ReadCreate(PdfWireReader& reader) {
    const std::uint8_t kind = reader.ReadByte();
    switch (kind) {
        case CreateBlank: {
            BlankPdfRequest request;
            request.Width = reader.ReadFloat64();
            request.Height = reader.ReadFloat64();
            request.Pages = reader.ReadInt32();
            return request;
        }
        case CreateImages: {
            ImagesPdfRequest request;
            // Bounds the number of images before room is reserved for them; 10000 is accepted,
            // 10001 and negative values are refused.
            const std::int32_t images = Count(reader, MaxImages);
            request.Images.reserve(static_cast<std::size_t>(images));
            for (std::int32_t i = 0; i < images; ++i) request.Images.push_back(reader.ReadText());
            request.PaperWidth = reader.ReadFloat64();
            request.PaperHeight = reader.ReadFloat64();
            request.Margin = reader.ReadFloat64();
            return request;
        }
        case CreateText: {
            TextPdfRequest request;
            request.Text = reader.ReadText();
            request.Markdown = reader.ReadBool();
            request.PageWidth = reader.ReadFloat64();
            request.PageHeight = reader.ReadFloat64();
            request.Margin = reader.ReadFloat64();
            request.FontSize = reader.ReadFloat64();
            std::string title = reader.ReadText();
            // The writer sends a missing title as empty text, so empty is read back as no title. A
            // title that was set but empty therefore also arrives as missing.
            if (!title.empty()) request.Title = std::move(title);
            return request;
        }
        case CreateOffice: {
            OfficePdfRequest request;
            request.Path = reader.ReadText();
            request.PageWidth = reader.ReadFloat64();
            request.PageHeight = reader.ReadFloat64();
            return request;
        }
        default:
            throw InvalidDataException("Unknown create request " + std::to_string(kind) + ".");
    }
}

void PdfEditWire::Write(PdfWireWriter& writer, const PdfCreateRequest& request) {
    // Done ahead of the visit, because inside it the kind byte would already be written when the
    // count is refused. For the other request types get_if gives null and there is nothing to
    // check.
    if (const auto* images = std::get_if<ImagesPdfRequest>(&request)) {
        if (images->Images.size() > static_cast<std::size_t>(MaxImages)) {
            throw ArgumentException(std::string(InvalidCount), "request");
        }
    }
    std::visit(
        [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            // The branches are chosen at compile time, so each one is compiled only for its own
            // request type and can name members the others lack.
            if constexpr (std::is_same_v<T, BlankPdfRequest>) {
                writer.WriteByte(CreateBlank);
                writer.WriteFloat64(r.Width);
                writer.WriteFloat64(r.Height);
                writer.WriteInt32(r.Pages);
            } else if constexpr (std::is_same_v<T, ImagesPdfRequest>) {
                writer.WriteByte(CreateImages);
                // The image count was checked above, so it fits an int32 and ReadCreate will
                // accept it.
                writer.WriteInt32(static_cast<std::int32_t>(r.Images.size()));
                for (const auto& image : r.Images) writer.WriteText(image);
                writer.WriteFloat64(r.PaperWidth);
                writer.WriteFloat64(r.PaperHeight);
                writer.WriteFloat64(r.Margin);
            } else if constexpr (std::is_same_v<T, TextPdfRequest>) {
                writer.WriteByte(CreateText);
                writer.WriteText(r.Text);
                writer.WriteBool(r.Markdown);
                writer.WriteFloat64(r.PageWidth);
                writer.WriteFloat64(r.PageHeight);
                writer.WriteFloat64(r.Margin);
                writer.WriteFloat64(r.FontSize);
                writer.WriteText(r.Title.value_or(std::string()));
            } else {
                // The last branch takes whatever type is left. An alternative added to the variant
                // without a branch of its own lands here, and compiles only if it has these
                // members too.
                writer.WriteByte(CreateOffice);
                writer.WriteText(r.Path);
                writer.WriteFloat64(r.PageWidth);
                writer.WriteFloat64(r.PageHeight);
            }
        },
        request);
}

// Shared by the create and update edits, and read back by ReadSpec in the same order.
void PdfEditWire::WriteSpec(PdfWireWriter& writer, const PdfFieldSpec& spec) {
    writer.WriteText(spec.Name);
    writer.WriteInt32(static_cast<std::int32_t>(spec.Type));
    // For a created field this is the page that counts; Read does not use the one in the record's
    // page list.
    writer.WriteInt32(spec.Page);
    writer.WriteFloat64(spec.Rect.Left);
    writer.WriteFloat64(spec.Rect.Bottom);
    writer.WriteFloat64(spec.Rect.Right);
    writer.WriteFloat64(spec.Rect.Top);
    writer.WriteText(spec.Tooltip);
    writer.WriteBool(spec.Required);
    writer.WriteBool(spec.ReadOnly);
    writer.WriteBool(spec.Multiline);
    if (spec.Options) {
        // For specs that come through Write, CheckWritable has already tested this. The test here
        // matters for a direct call, and by then the fields above have been written.
        CheckCount(spec.Options->size(), MaxOptions);
        writer.WriteInt32(static_cast<std::int32_t>(spec.Options->size()));
        for (const auto& option : *spec.Options) writer.WriteText(option);
    } else {
        // A missing list and an empty one look the same from here on; the distinction does not
        // survive the trip.
        writer.WriteInt32(0);
    }
    writer.WriteText(spec.Value);
    writer.WriteFloat64(spec.FontSize);
    writer.WriteText(spec.ExportValue);
}

// Only the type number and the option count are limited here; the other values are handed on as
// read.
PdfFieldSpec PdfEditWire::ReadSpec(PdfWireReader& reader) {
    PdfFieldSpec spec;
    spec.Name = reader.ReadText();
    // Pulls an out-of-range number to the nearest end, so 9 becomes 7 and -3 becomes 0, and the
    // field is kept instead of refused. A new field type past 7 would be turned into type 7 until
    // this bound is raised.
    spec.Type = static_cast<PdfFieldType>(std::clamp(reader.ReadInt32(), 0, 7));
    spec.Page = reader.ReadInt32();
    spec.Rect.Left = reader.ReadFloat64();
    spec.Rect.Bottom = reader.ReadFloat64();
    spec.Rect.Right = reader.ReadFloat64();
    spec.Rect.Top = reader.ReadFloat64();
    spec.Tooltip = reader.ReadText();
    spec.Required = reader.ReadBool();
    spec.ReadOnly = reader.ReadBool();
    spec.Multiline = reader.ReadBool();
    const std::int32_t options = Count(reader, MaxOptions);
    // The list is set even when the count is 0, so a spec that was read has an empty list where
    // the sender may have had none.
    spec.Options.emplace();
    spec.Options->reserve(static_cast<std::size_t>(options));
    for (std::int32_t i = 0; i < options; ++i) spec.Options->push_back(reader.ReadText());
    spec.Value = reader.ReadText();
    spec.FontSize = reader.ReadFloat64();
    spec.ExportValue = reader.ReadText();
    return spec;
}

// The count goes first as an int32, then the numbers in the order given; order and duplicates are
// kept.
void PdfEditWire::Pages(PdfWireWriter& writer, std::span<const std::int32_t> pages) {
    CheckCount(pages.size(), MaxPages);
    writer.WriteInt32(static_cast<std::int32_t>(pages.size()));
    for (const std::int32_t page : pages) writer.WriteInt32(page);
}

// Only the length is bounded. With at most 100000 entries of four bytes, the reserve asks for no
// more than 400000 bytes.
std::vector<std::int32_t> PdfEditWire::ReadPages(PdfWireReader& reader) {
    const std::int32_t count = Count(reader, MaxPages);
    std::vector<std::int32_t> pages;
    pages.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) pages.push_back(reader.ReadInt32());
    return pages;
}

std::int32_t PdfEditWire::Count(PdfWireReader& reader, std::int32_t maximum) {
    const std::int32_t count = reader.ReadInt32();
    // The negative test is needed as much as the upper one: callers cast the result to size_t for
    // a reserve, where -1 would become the largest possible size.
    if (count < 0 || count > maximum) RefuseCount();
    return count;
}

std::shared_ptr<const PdfFieldValueEdit> PdfEditWire::ReadFieldValue(PdfWireReader& reader,
                                                                     std::int32_t page) {
    // The annotation index comes first and is the only read in this call, so its place in the
    // sequence is fixed.
    auto edit = std::make_shared<PdfFieldValueEdit>(page, reader.ReadInt32());
    const bool hasText = reader.ReadBool();
    // Each value is read whether or not its flag is set, because the writer sends a filler for a
    // missing one. Skipping the read when the flag is false would shift all that follows. A set
    // flag with empty text is kept as an empty value, distinct from no text.
    std::string text = reader.ReadText();
    if (hasText) edit->Text = std::move(text);
    const bool hasChecked = reader.ReadBool();
    const bool checked = reader.ReadBool();
    if (hasChecked) edit->Checked = checked;
    const bool hasOption = reader.ReadBool();
    const std::int32_t option = reader.ReadInt32();
    if (hasOption) edit->OptionIndex = option;
    return edit;
}

PdfMark PdfEditWire::ReadMark(std::string_view json, std::int32_t page) {
    std::optional<PdfMark> mark = PdfMark::FromJson(json);
    // FromJson reports text that is no mark through an empty optional; this turns it into the
    // exception the reading side uses for bad input.
    if (!mark) throw InvalidDataException("Invalid mark in a worker request.");
    // The record's page list wins over any page in the JSON, so a mark whose JSON says page 3 in a
    // record for page 5 ends up on page 5.
    mark->Page = page;
    // The mark is held inside the optional, so a plain return would copy it; the explicit move
    // avoids that.
    return std::move(*mark);
}

}  // namespace vantle::pdfengine
