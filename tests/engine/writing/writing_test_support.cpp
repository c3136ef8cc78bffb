/*
 * Assembles small PDFs from object bodies written out by hand. HandMadePdf::Build passes the
 * bodies to PdfBuilder in list order, so a body's position decides its object number, and
 * SampleDocument writes its references as literal numbers that depend on this.
 */
#include "engine/writing/writing_test_support.h"

#include "engine/engine_fixtures.h"

namespace vantle::pdfengine::testing {

std::string HandMadePdf::Build() const {
    PdfBuilder pdf;
    for (const auto& body : objects) pdf.Add(body);
    return pdf.Build(1, trailerExtra);
}

std::string SampleDocument() {
    const std::string content1 = "BT /F1 24 Tf 72 720 Td (Hello, page one) Tj ET";
    const std::string content2 = "BT /F1 24 Tf 72 720 Td (Page two) Tj ET";
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and \x9Fe would be one escape.
    const std::string xmp =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">Gr\xC3\xBC\xC3\x9F"
        "e</x:xmpmeta><?xpacket end=\"w\"?>";
    HandMadePdf pdf;
    // The first entry is object 1 and the last is 12. Inserting one in the middle shifts those
    // after it, so the references here and /Info 8 in the trailer would have to follow. Stream
    // lengths are taken from the strings and adjust themselves.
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

// Copies by the string's length, so zero bytes inside it are kept.
PdfBytes ToBytes(const std::string& text) {
    return PdfBytes(text.begin(), text.end());
}

}  // namespace vantle::pdfengine::testing
