#include "engine/writing/writing_test_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/process.h"

namespace vantle::pdfengine::testing {

std::string HandMadePdf::Build(std::vector<std::int64_t>* offsets) const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::int64_t> at;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        at.push_back(static_cast<std::int64_t>(out.size()));
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    auto xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    char entry[32];
    for (auto offset : at) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(offset));
        out += entry;
    }
    out += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R" + trailerExtra +
           ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (offsets) *offsets = at;
    return out;
}

std::string SampleDocument() {
    const std::string content1 = "BT /F1 24 Tf 72 720 Td (Hello, page one) Tj ET";
    const std::string content2 = "BT /F1 24 Tf 72 720 Td (Page two) Tj ET";
    const std::string xmp =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">Gr\xC3\xBC\xC3\x9F"
        "e</x:xmpmeta><?xpacket end=\"w\"?>";
    HandMadePdf pdf;
    pdf.objects = {
        "<</Type /Catalog/Pages 2 0 R/Lang (en-US)/Metadata 9 0 R/AcroForm <</Fields [10 0 R]>>>>",
        "<</Type /Pages/Kids [3 0 R 4 0 R]/Count 2>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 5 0 R/Resources <</Font <</F1 7 0 R>>>>"
        "/Annots [11 0 R]>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 6 0 R/Resources <</Font <</F1 7 0 "
        "R>>>>>>",
        "<</Length " + std::to_string(content1.size()) + ">>\nstream\n" + content1 + "\nendstream",
        "<</Length " + std::to_string(content2.size()) + ">>\nstream\n" + content2 + "\nendstream",
        "<</Type /Font/Subtype /Type1/BaseFont /Helvetica>>",
        "<</Title <FEFF0047007200FC00DF0065>/Producer (hand (made))>>",
        "<</Type /Metadata/Subtype /XML/Length " + std::to_string(xmp.size()) + ">>\nstream\n" + xmp +
            "\nendstream",
        "<</T (a)/FT /Tx/Kids [11 0 R 12 0 R]>>",
        "<</Type /Annot/Subtype /Widget/Parent 10 0 R/T (b)/Rect [10 10 100 30]/P 3 0 R>>",
        "<</Type /Annot/Subtype /Widget/Parent 10 0 R/Rect [10 40 100 60]>>",
    };
    pdf.trailerExtra =
        "/Info 8 0 R/ID [<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]";
    return pdf.Build();
}

PdfBytes ToBytes(const std::string& text) {
    return PdfBytes(text.begin(), text.end());
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vantle::pdfengine::testing
