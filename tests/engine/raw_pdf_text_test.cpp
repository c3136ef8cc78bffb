// The raw reading that redaction tests rely on finds what tools following references never show: objects
// nothing refers to, older revisions, object streams, compressed, hexadecimal and UTF-16 text, and encrypted
// files read with their password.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PdfBuilder;
using testing::RawPdfText;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// One page showing "Pageword", an object nothing refers to (strings plain, hexadecimal and UTF-16), a
// compressed stream nothing refers to, and an update that replaced the unreferenced object's first
// revision.
std::string OrphansPdf() {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.AddStream("", "BT /F1 12 Tf 72 700 Td [(Page) -20 (word)] TJ ET");
    const int page =
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
    const int orphan = pdf.Add("<< /Note (Orphan\\167ord) /Hex <486578776f7264> /Text <FEFF005500740066> >>");
    pdf.AddStream("/Filter /FlateDecode", Deflate("BT (Streamword) Tj ET"));
    std::string file = pdf.Build(catalog);
    const std::size_t previous = std::stoul(file.substr(file.rfind("startxref") + 10));
    const std::size_t at = file.size();
    file += std::to_string(orphan) + " 0 obj\n<< /Note (Newer) >>\nendobj\n";
    const std::size_t xref = file.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    file += "xref\n" + std::to_string(orphan) + " 1\n" + entry + "trailer\n<< /Size " +
            std::to_string(orphan + 2) + " /Root 1 0 R /Prev " + std::to_string(previous) +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

TEST(RawPdfText, FindsWhatNoReferenceLeadsTo) {
    TempDir dir;
    WriteFile(dir / "orphans.pdf", OrphansPdf());
    RunToolChecked({"qpdf", "--check", (dir / "orphans.pdf").string()});
    const RawPdfText raw(ReadFile(dir / "orphans.pdf"));
    for (const char* word : {"Pageword", "Orphanword", "Hexword", "Utf", "Streamword", "Newer"})
        EXPECT_TRUE(raw.Holds(word)) << word;
    EXPECT_FALSE(raw.Holds("Elsewhere"));
    EXPECT_EQ(raw.Objects(), 8);
    // What the raw reading is for: a tool that follows references shows none of it.
    const std::string qdf =
        RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", (dir / "orphans.pdf").string(), "-"});
    for (const char* word : {"Orphan", "Hexword", "Streamword"}) EXPECT_EQ(qdf.find(word), std::string::npos);

    // Encrypted, with the unreferenced objects kept inside object streams (older revisions do not survive
    // qpdf's rewrite).
    RunToolChecked({"qpdf", "--preserve-unreferenced", "--object-streams=generate", "--encrypt", "user",
                    "owner", "256", "--", (dir / "orphans.pdf").string(), (dir / "locked.pdf").string()});
    const std::string locked = ReadFile(dir / "locked.pdf");
    EXPECT_EQ(locked.find("Newer"), std::string::npos);
    const RawPdfText decrypted(locked, "user");
    for (const char* word : {"Pageword", "Newer", "Streamword"}) EXPECT_TRUE(decrypted.Holds(word)) << word;
}

}  // namespace
}  // namespace vantle::pdfengine
