// Opens arbitrary bytes as a PDF file and reads everything in it: every refusal must be one of the layer's
// own failures, and no input may crash the reader, hang it or make it exhaust memory.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/errors.h"
#include "engine/writing/pdf_file.h"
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
    return 0;
}
