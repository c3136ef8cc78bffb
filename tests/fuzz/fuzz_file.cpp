// Opens arbitrary bytes as a PDF file and reads everything in it, then removes hidden information and adds a
// form field: every refusal must be one of the layer's own failures, and no input may crash the reader or the
// writers, hang them or make them exhaust memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/errors.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_form_editor.h"
#include "engine/writing/pdf_sanitizer.h"
#include "engine/writing/pdf_update.h"

using namespace vantle::pdfengine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const PdfBytes>(data, data + size);
    // The empty password opens files with an empty user password, so encrypted inputs are read too.
    for (const char* password : {"", "user"}) {
        try {
            PdfFile file(bytes, std::string(password));
            file.SetMaxInflatedBytes(std::size_t{16} << 20);
            for (std::int32_t number = 0; number < file.Size() && number < 5000; ++number) {
                try {
                    auto object = file.Get(number);
                    if (auto stream = As<PdfStream>(object)) file.Decode(*stream);
                    file.Dict(object);
                } catch (const vantle::VantleException&) {
                }
            }
            file.ObjectsWrittenAfter(0);
            try {
                file.PageReferences();
            } catch (const vantle::VantleException&) {
            }
            PdfUpdate update(file);
            update.FieldNames();
            update.Add(PdfString::Text("fuzz"));
            update.Replace(1, std::make_shared<PdfDictionary>());
            auto written = update.Write();
            // The update re-reads.
            PdfFile reread(written, std::string(password));
            reread.Get(1);
        } catch (const vantle::VantleException&) {
        }
    }
    // Both open the file without a password, as the worker does; what they write must read back.
    try {
        PdfFile(PdfSanitizer::RemoveHidden(*bytes), std::nullopt).PageReferences();
    } catch (const vantle::VantleException&) {
    }
    try {
        PdfFieldSpec spec;
        spec.Name = "fuzz";
        spec.Type = PdfFieldType::RadioButton;
        spec.Rect = {10, 10, 30, 30};
        const std::shared_ptr<const PdfPageEdit> edits[] = {std::make_shared<PdfFieldCreateEdit>(spec)};
        PdfFile written(PdfFormEditor::Apply(*bytes, edits), std::nullopt);
        PdfUpdate(written).FieldNames();
    } catch (const vantle::VantleException&) {
    }
    return 0;
}
