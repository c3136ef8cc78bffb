/*
 * Checks the repair of a section appended to a PDF when its cross-reference stream is left open,
 * untyped and missing from its own list. Original and Section build the two halves by hand, with
 * offsets counted from the start of the joined file. RepairAppendedSection then changes the
 * section in place, given the length of the original, and that length must match the one Section
 * used. The joined result is judged by qpdf and by PdfFile, while a table of other shapes checks
 * what has to stay as it was.
 */
#include "engine/writing/appended_section_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/writing/pdf_file.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The catalog, page tree and page become objects 1, 2 and 3, as their references expect. The page
// is 200 wide and the appended one 300, so a reader shows which version it found.
std::string Original() {
    HandMadePdf pdf;
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R>>", "<</Type /Pages/Kids [3 0 R]/Count 1>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 200 200]>>"};
    return pdf.Build();
}

// Takes the last "startxref", which belongs to the newest section. The 10 skips the nine letters
// and one line-end character; stoul passes over further white space and stops after the digits.
std::size_t StartXref(const std::string& file) {
    return std::stoul(file.substr(file.rfind("startxref") + 10));
}

// An appended section as PDFium writes it: a changed page 3, then a cross-reference stream (object 4) that is
// never closed with "endobj", has no /Type and lists only object 3 although /Size counts itself. `entries`
// replaces the stream's own dictionary entries when given; `data` its rows.
std::string Section(const std::string& original, const std::string& entries = {},
                    const std::string& closing = {}) {
    std::string section = "3 0 obj\r\n<</Type/Page/Parent 2 0 R/MediaBox [0 0 300 300]>>\r\nendobj\r\n";
    const std::size_t pageOffset = original.size();
    const std::size_t streamOffset = original.size() + section.size();
    // One row in the widths /W [1 4 2]: type 1, a four-byte offset with the high byte first, and a
    // two-byte generation, 7 bytes in all as /Length says. An offset of 500 gives 01 00 00 01 F4
    // 00 00.
    std::string row = "\x01";
    for (int shift = 24; shift >= 0; shift -= 8)
        row.push_back(static_cast<char>((pageOffset >> shift) & 0xFF));
    row += std::string("\x00\x00", 2);
    section += "4 0 obj\r\n<<" +
               (entries.empty() ? "/Root 1 0 R/Size 5/W [1 4 2]/Index [3 1]/Prev " +
                                      std::to_string(StartXref(original)) + "/Length 7"
                                : entries) +
               ">>stream\r\n" + row + "\r\nendstream" + closing + "\r\nstartxref\r\n" +
               std::to_string(streamOffset) + "\r\n%%EOF\r\n";
    return section;
}

ToolResult QpdfCheck(const TempDir& dir, const std::string& bytes) {
    WriteFile(dir / "check.pdf", bytes);
    return RunTool({"qpdf", "--check", (dir / "check.pdf").string()});
}

TEST(AppendedSectionRepair, ClosesTypesAndListsTheCrossReferenceStream) {
    TempDir dir;
    const std::string original = Original();
    std::string section = Section(original);
    // Shows first that qpdf objects to the unrepaired file; otherwise the clean check afterwards
    // would prove nothing.
    const ToolResult before = QpdfCheck(dir, original + section);
    EXPECT_TRUE(before.exitCode != 0 || before.output.find("WARNING") != std::string::npos) << before.output;

    const std::string unchangedPart = section.substr(0, section.find("4 0 obj"));
    RepairAppendedSection(section, original.size());
    // Nothing before the stream object moves.
    EXPECT_EQ(section.substr(0, unchangedPart.size()), unchangedPart);
    const ToolResult after = QpdfCheck(dir, original + section);
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(after.output.find("WARNING"), std::string::npos) << after.output;

    PdfFile file(ToBytes(original + section), std::nullopt);
    EXPECT_TRUE(file.UsesXrefStream());
    // The stream now lists itself, at the place where its object starts. That place is also what
    // startxref names, so bytes added ahead of it would break both.
    EXPECT_EQ(file.LocationOf(4)->Offset, static_cast<std::int64_t>(original.size() + unchangedPart.size()));
    EXPECT_EQ(file.LocationOf(3)->Offset, static_cast<std::int64_t>(original.size()));
    EXPECT_EQ(file.Trailer()->NameOf("Type"), "XRef");
    EXPECT_EQ(file.Dict(file.Get(3))->Get("MediaBox")->ToString(), "[0 0 300 300]");
}

TEST(AppendedSectionRepair, LeavesOtherShapesAloneOrMendsOnlyWhatIsSafe) {
    const std::string original = Original();
    const std::string prev = "/Prev " + std::to_string(StartXref(original));
    struct Case {
        std::string name;
        std::string section;
        bool changed;
        bool listsItself;
    };
    const std::string closed = Section(original, {}, "\r\nendobj");
    std::string table =
        "xref\r\n0 1\r\n0000000000 65535 f\r\ntrailer\r\n<</Size 4>>\r\nstartxref\r\n0\r\n%%EOF\r\n";
    // Overwrites the first digit of the offset, so startxref no longer leads to the stream object.
    std::string elsewhere = Section(original);
    elsewhere.replace(elsewhere.rfind("startxref\r\n") + 11, 1, "9");
    // `listsItself` counts only for cases that change; unchanged ones must equal their input byte
    // for byte.
    const Case cases[] = {
        {"already closed", closed, false, false},
        {"a table, not a stream", table, false, false},
        {"startxref points elsewhere", elsewhere, false, false},
        // Strings copied from the original trailer may spell keys and keywords; only the dictionary's own
        // entries count.
        {"keywords inside a string",
         Section(original,
                 "/Root 1 0 R/Note (/W [9] /Index [1 1] >> stream endobj)/Size 5/W [1 4 2]/Index [3 1]" +
                     prev + "/Length 7"),
         true, true},
        // Compressed rows cannot take another row: only the keyword and the type are added.
        {"filtered rows",
         Section(original,
                 "/Root 1 0 R/Size 5/W [1 4 2]/Index [3 1]/Filter/FlateDecode" + prev + "/Length 7"),
         true, false},
        {"no index", Section(original, "/Root 1 0 R/Size 5/W [1 4 2]" + prev + "/Length 7"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string section = c.section;
        RepairAppendedSection(section, original.size());
        if (!c.changed) {
            EXPECT_EQ(section, c.section);
            continue;
        }
        EXPECT_NE(section.find("endstream\r\nendobj"), std::string::npos) << section;
        EXPECT_NE(section.find("/Type /XRef"), std::string::npos) << section;
        // [3 1 4 1] means one object from 3 and one from 4. The comparison works both ways: the
        // longer index must also be absent where no row could be added.
        EXPECT_EQ(section.find("/Index [3 1 4 1]") != std::string::npos, c.listsItself) << section;
    }
}

}  // namespace
}  // namespace vantle::pdfengine
