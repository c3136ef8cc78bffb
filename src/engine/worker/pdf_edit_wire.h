// The page edits of a compose request and the create request of a create request, as they travel inside
// worker requests: the main process writes them, the worker reads them.
//
// The counts are bounded so that a damaged or hostile request cannot make the worker allocate without limit.
// A reader that refuses a count (or an unknown kind) stops in the middle of the request; the host then
// answers and ends the worker rather than read the rest as requests. The writer refuses the same counts
// before it writes a byte, so a well-behaved sender never meets that.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/creation/pdf_create_request.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_page_edit.h"
#include "engine/worker/pdf_worker_wire.h"
#include "engine/writing/pdf_field_spec.h"

namespace vantle::pdfengine {

using PdfEditList = std::vector<std::shared_ptr<const PdfPageEdit>>;

class PdfEditWire {
public:
    // Edit kinds.
    static constexpr std::uint8_t Crop = 1;
    static constexpr std::uint8_t Resize = 2;
    static constexpr std::uint8_t Stamp = 3;
    static constexpr std::uint8_t AddText = 4;
    static constexpr std::uint8_t Mark = 5;
    static constexpr std::uint8_t MarkDelete = 6;
    static constexpr std::uint8_t MarkPlace = 7;
    static constexpr std::uint8_t FieldValue = 8;
    static constexpr std::uint8_t Flatten = 9;
    static constexpr std::uint8_t FieldCreate = 10;
    static constexpr std::uint8_t FieldUpdate = 11;
    static constexpr std::uint8_t FieldDelete = 12;
    static constexpr std::uint8_t TextLayer = 13;
    static constexpr std::uint8_t Redact = 14;
    static constexpr std::uint8_t ApplyRedactions = 15;
    static constexpr std::uint8_t RemoveHidden = 16;
    static constexpr std::uint8_t Content = 17;

    // Create request kinds.
    static constexpr std::uint8_t CreateBlank = 1;
    static constexpr std::uint8_t CreateImages = 2;
    static constexpr std::uint8_t CreateText = 3;
    static constexpr std::uint8_t CreateOffice = 4;

    // Limits of the counts in a request; the bounds themselves are allowed.
    static constexpr std::int32_t MaxEdits = 1000;
    static constexpr std::int32_t MaxPages = 100000;
    static constexpr std::int32_t MaxAreas = 100000;
    static constexpr std::int32_t MaxOptions = 10000;
    static constexpr std::int32_t MaxImages = 10000;
    static constexpr std::uint32_t MaxTextLayerBytes = 16777216;

    static constexpr std::string_view InvalidCount = "Invalid count in a worker request.";

    // Refuses (ArgumentException naming "edits") a list over the limits or holding an edit of a type the
    // encoding does not know, before anything is written.
    static void Write(PdfWireWriter& writer, std::span<const std::shared_ptr<const PdfPageEdit>> edits);
    // InvalidDataException for a refused count, an unknown kind, a page list of the wrong length for its
    // kind, a mark whose JSON does not read and a content edit that is null or no JSON.
    static PdfEditList Read(PdfWireReader& reader);

    // A create request; InvalidDataException for an unknown kind or a refused image count. The writer
    // refuses (ArgumentException naming "request") an image count over the limit before writing anything.
    static void Write(PdfWireWriter& writer, const PdfCreateRequest& request);
    static PdfCreateRequest ReadCreate(PdfWireReader& reader);

    static void WriteSpec(PdfWireWriter& writer, const PdfFieldSpec& spec);
    static PdfFieldSpec ReadSpec(PdfWireReader& reader);
    static void Pages(PdfWireWriter& writer, std::span<const std::int32_t> pages);
    static std::vector<std::int32_t> ReadPages(PdfWireReader& reader);
    // An int32 count from 0 to maximum, else InvalidDataException.
    static std::int32_t Count(PdfWireReader& reader, std::int32_t maximum);
    static std::shared_ptr<const PdfFieldValueEdit> ReadFieldValue(PdfWireReader& reader, std::int32_t page);
    // A mark from its JSON, on the given page; InvalidDataException when the JSON is no mark.
    static PdfMark ReadMark(std::string_view json, std::int32_t page);
};

}  // namespace vantle::pdfengine
