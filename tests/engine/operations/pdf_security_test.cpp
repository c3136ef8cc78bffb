/*
 * Checks PdfSecurity from the outside: tests build small PDFs, pass them through protecting,
 * unprotecting, checking, repairing or compressing, and then judge the output with qpdf and
 * poppler's tools rather than with the code under test alone. Files live in a TempDir made by the
 * test itself, so tests share no state and a later step can read what an earlier one wrote. Two
 * tests skip the tools and feed made-up exit codes and logs to ThrowOnFailure and ReadCheck, which
 * pins down how qpdf's answers are read. Expected failures mostly go through ExpectPdfFailure,
 * which compares both the error code and the exact message.
 */
#include "engine/operations/pdf_security.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "engine/writing/picture_pdfs.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The password is joined to its option in one argument, so a value such as "--perm" cannot be
// taken for an option of its own. The exit code is dropped: callers look for phrases in the
// output, and a failed run shows up as a missing phrase.
std::string ShowEncryption(const std::filesystem::path& path, const std::string& password) {
    return RunTool({"qpdf", "--show-encryption", "--password=" + password, path.string()}).output;
}

// Expects the failure kind and message of a PdfException.
template <typename Action>
void ExpectPdfFailure(Action action, PdfError code, const std::string& message) {
    // ADD_FAILURE records the failure without leaving the function, so an action that returns
    // normally is reported once and the test goes on. An exception of another type is not caught
    // here and fails the test through gtest.
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const PdfException& failure) {
        EXPECT_EQ(failure.Error(), code) << failure.what();
        EXPECT_EQ(std::string(failure.what()), message);
    }
}

TEST(PdfSecurityTest, ProtectWritesAes256WithTheAskedPermissions) {
    struct Case {
        PdfProtection protection;
        std::string openWith;  // the password the output is opened with afterwards
    };
    // The passwords are picked to upset a command line: leading dashes, a leading "@", blanks and
    // letters outside ASCII. The permissions vary along with them, so that each print level and
    // both values of the flags occur.
    const std::vector<Case> cases{
        {{"open", "", PdfPrintPermission::Full, true, true, true, true, true}, "open"},
        {{"", "--perm", PdfPrintPermission::None, false, true, true, true, true}, "--perm"},
        {{"@args", "with blanks here", PdfPrintPermission::Low, true, false, false, false, false}, "@args"},
        {{"Pässwörd 密码", "Ёжик@--", PdfPrintPermission::Full, true, true, false, true, true},
         "Pässwörd 密码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openWith);
        TempDir dir;
        WriteFile(dir / "in.pdf", MakeTextPdf({{{"Secret page"}}}));
        PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "out.pdf", c.protection);
        const auto& p = c.protection;
        // Without a permissions password the open password takes its place. In the first row the
        // owner is therefore "open", and qpdf must still report it as the owner password below.
        const std::string owner = p.OwnerPassword.empty() ? p.UserPassword : p.OwnerPassword;
        const std::string shown = ShowEncryption(dir / "out.pdf", owner);
        // Revision 6 together with AESv3 is how qpdf describes 256-bit AES encryption. Checking
        // both lines catches a fallback to an older revision that would still open normally.
        EXPECT_TRUE(Has(shown, "R = 6")) << shown;
        EXPECT_TRUE(Has(shown, "file encryption method: AESv3")) << shown;
        EXPECT_TRUE(Has(shown, "Supplied password is owner password")) << shown;
        auto allowed = [](bool yes) { return std::string(yes ? "allowed" : "not allowed"); };
        // The three print levels map to two qpdf lines: None gives "not allowed" twice, Low allows
        // low resolution alone, and Full allows both.
        EXPECT_TRUE(Has(shown, "print low resolution: " + allowed(p.Print != PdfPrintPermission::None)))
            << shown;
        EXPECT_TRUE(Has(shown, "print high resolution: " + allowed(p.Print == PdfPrintPermission::Full)))
            << shown;
        EXPECT_TRUE(Has(shown, "extract for any purpose: " + allowed(p.AllowCopy))) << shown;
        // Expected as allowed in each row, even where AllowCopy is false: extraction for
        // accessibility does not follow the copy permission.
        EXPECT_TRUE(Has(shown, "extract for accessibility: allowed")) << shown;
        EXPECT_TRUE(Has(shown, "modify document assembly: " + allowed(p.AllowAssemble))) << shown;
        EXPECT_TRUE(Has(shown, "modify forms: " + allowed(p.AllowForms))) << shown;
        EXPECT_TRUE(Has(shown, "modify annotations: " + allowed(p.AllowComments))) << shown;
        EXPECT_TRUE(Has(shown, "modify other: " + allowed(p.AllowEdit))) << shown;
        // An empty open password lets anyone open the file; any other is needed.
        const bool openWithout = p.UserPassword.empty();
        // No password is passed here, so qpdf can succeed only if the open password is empty. That
        // is the second row, where just "--perm" is set; in the others the exit code must differ
        // from 0.
        EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode == 0, openWithout);
        // Reads the file back through the engine as well. The second row opens with its
        // permissions password and the others with their open password, so both kinds are tried.
        auto document = PdfDocument::Open(dir / "out.pdf", c.openWith);
        EXPECT_TRUE(document->GetInfo().IsEncrypted);
        // A result of 0 means the text starts with the phrase. Encryption must leave the content
        // readable after opening, not merely let the file open.
        EXPECT_EQ(document->GetPageText(0).find("Secret page"), 0u);
    }
}

TEST(PdfSecurityTest, ProtectRefusesBeforeAnyJob) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Page"}}}));
    const auto out = dir / "out.pdf";
    // A default PdfProtection has neither password, so there would be nothing to protect the file
    // with.
    ExpectPdfFailure([&] { PdfSecurity::Protect(dir / "in.pdf", std::nullopt, out, PdfProtection{}); },
                     PdfError::Unknown,
                     "Enter a password to open the document or one to change its permissions.");
    // An open password with reduced printing but no permissions password. The same combination
    // with full permissions is accepted in the test above, so the refusal comes from the
    // restriction and not from the missing password.
    PdfProtection restricted{"open", "", PdfPrintPermission::Low};
    ExpectPdfFailure(
        [&] { PdfSecurity::Protect(dir / "in.pdf", std::nullopt, out, restricted); }, PdfError::Unknown,
        "Restricting permissions needs a permissions password (else anyone who can open the file "
        "could lift them).");
    // Passing no protection at all is a wrong call rather than a wrong entry by the user, hence
    // the different exception type.
    EXPECT_THROW(PdfSecurity::Protect(dir / "in.pdf", std::nullopt, out, std::nullopt), ArgumentException);
    // The three refused calls share one output path, so this single check covers them together.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PdfSecurityTest, QpdfFailuresBecomePdfExceptions) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Page"}}}));
    // This locked file is the input for the wrong password case; it must be written before that
    // case runs.
    PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "locked.pdf", PdfProtection{"u", "o"});
    // A wrong password for the input: qpdf's "invalid password" reads as the password message.
    ExpectPdfFailure(
        [&] {
            PdfSecurity::Protect(dir / "locked.pdf", "wrong", dir / "out.pdf", PdfProtection{"a", "b"});
        },
        PdfError::PasswordRequired, "The password is not correct.");
    // A file that is no PDF: qpdf's own message, code Unknown.
    WriteFile(dir / "junk.pdf", "this is not a PDF at all");
    // Written out instead of using ExpectPdfFailure because the text comes from qpdf. The test
    // asks just for the file name in it and so does not depend on qpdf's wording.
    try {
        PdfSecurity::Repair(dir / "junk.pdf", std::nullopt, dir / "out.pdf");
        ADD_FAILURE() << "junk was repaired";
    } catch (const PdfException& failure) {
        EXPECT_EQ(failure.Error(), PdfError::Unknown);
        EXPECT_TRUE(Has(failure.what(), "junk.pdf")) << failure.what();
    }
    // One finished qpdf run and what ThrowOnFailure must make of it. In rows with fails set to
    // false, code and message are fillers that are not read.
    struct Case {
        QpdfResult result;
        bool fails;
        PdfError code;
        std::string message;
    };
    // Exit code 3 means qpdf succeeded with warnings, so it must not throw, while 2 is an error.
    // An empty output gets a general message. "invalid password" is matched in any letter case and
    // replaced by a fixed message; another mention of a password keeps qpdf's text but changes the
    // code to PasswordRequired. Other text passes through as Unknown.
    for (const Case& c : std::vector<Case>{
             {{"", 0}, false, PdfError::Unknown, ""},
             {{"WARNING: something", 3}, false, PdfError::Unknown, ""},
             {{"", 2}, true, PdfError::Unknown, "The document could not be written."},
             {{"qpdf: x.pdf: INVALID Password", 2},
              true,
              PdfError::PasswordRequired,
              "The password is not correct."},
             {{"qpdf: a Password is needed here", 2},
              true,
              PdfError::PasswordRequired,
              "qpdf: a Password is needed here"},
             {{"qpdf: damaged", 2}, true, PdfError::Unknown, "qpdf: damaged"},
         }) {
        if (!c.fails) {
            EXPECT_NO_THROW(PdfSecurity::ThrowOnFailure(c.result));
            continue;
        }
        ExpectPdfFailure([&] { PdfSecurity::ThrowOnFailure(c.result); }, c.code, c.message);
    }
}

TEST(PdfSecurityTest, RemoveProtectionNeedsThePermissionsPassword) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Page"}}}));
    // The two passwords must differ here, since the test depends on telling the one that opens the
    // file from the one that may lift its protection.
    const PdfProtection restricted{"user pw", "owner pw", PdfPrintPermission::None, false, false};
    PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "locked.pdf", restricted);

    PdfSecurity::RemoveProtection(dir / "locked.pdf", "owner pw", dir / "open.pdf");
    // Asked without a password: the output must be plainly unencrypted, not just readable with the
    // old password.
    EXPECT_TRUE(Has(RunTool({"qpdf", "--show-encryption", (dir / "open.pdf").string()}).output,
                    "File is not encrypted"));
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "open.pdf").string()}).exitCode, 0);

    // "user pw" is a valid password for this file, so the refusal has to explain that it is the
    // wrong kind instead of calling it incorrect.
    ExpectPdfFailure([&] { PdfSecurity::RemoveProtection(dir / "locked.pdf", "user pw", dir / "x.pdf"); },
                     PdfError::PasswordRequired,
                     "This password only opens the document: enter the permissions password to remove the "
                     "protection.");
    ExpectPdfFailure([&] { PdfSecurity::RemoveProtection(dir / "in.pdf", std::nullopt, dir / "x.pdf"); },
                     PdfError::Unknown, "This document is not protected.");
}

// A valid file whose startxref points at the wrong place, and one whose tail is cut off.
std::string WrongXrefOffset(std::string pdf) {
    // Searches from the end, because a PDF may hold several startxref markers and readers use the
    // last. The text passed in must contain the marker followed by a newline.
    const auto at = pdf.rfind("startxref\n");
    // 10 is the length of "startxref" plus its newline, so the search begins at the offset's first
    // digit and stops at the newline after it.
    const auto end = pdf.find('\n', at + 10);
    // Swaps the digits alone: "startxref\n1234\n%%EOF" becomes "startxref\n17\n%%EOF". The objects
    // before it stay untouched, which keeps the file recoverable.
    return pdf.substr(0, at + 10) + "17" + pdf.substr(end);
}

TEST(PdfSecurityTest, CheckStructureReportsStatusAndProblemLines) {
    TempDir dir;
    const std::string good = MakeTextPdf({{{"Page one"}}, {{"Page two"}}});
    WriteFile(dir / "good.pdf", good);
    // The blank and the capital letters in the name are deliberate: the problem lines must show
    // the name exactly as it is on disk.
    WriteFile(dir / "Wrong Xref.PDF", WrongXrefOffset(good));
    // Cut after the trailer dictionary: startxref and the end marker are gone.
    WriteFile(dir / "cut.pdf", good.substr(0, good.rfind("startxref") + 4));
    // Has a valid header but no objects, so there is nothing to rebuild a document from. It must
    // come out as Damaged and not as Repairable.
    WriteFile(dir / "junk.pdf", "%PDF-1.7\nnothing else\n");

    const auto sound = PdfSecurity::CheckStructure(dir / "good.pdf", std::nullopt);
    EXPECT_EQ(sound.Status, PdfStructureStatus::Sound);
    EXPECT_TRUE(sound.Problems.empty());

    for (const char* name : {"Wrong Xref.PDF", "cut.pdf"}) {
        SCOPED_TRACE(name);
        const auto check = PdfSecurity::CheckStructure(dir / name, std::nullopt);
        EXPECT_EQ(check.Status, PdfStructureStatus::Repairable);
        // An assertion that ends the test, because front() below must not be called on an empty
        // list.
        ASSERT_FALSE(check.Problems.empty());
        for (const std::string& problem : check.Problems) {
            // Works on a copy so that the lower-case form serves the comparison while failures
            // print the original line. The cast to unsigned char is required: tolower is undefined
            // for negative char values.
            std::string lower = problem;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(Has(lower, "warning") || Has(lower, "error")) << problem;
            // The directory has to be cut from qpdf's messages, leaving the bare file name, which
            // the check after this loop expects in the first line.
            EXPECT_FALSE(Has(problem, dir.Path().string())) << problem;
        }
        EXPECT_TRUE(Has(check.Problems.front(), name)) << check.Problems.front();
        // Repair writes to the same path in both rounds, so it also has to replace the previous
        // round's file. The result is then judged twice, by qpdf itself and by CheckStructure.
        PdfSecurity::Repair(dir / name, std::nullopt, dir / "repaired.pdf");
        const ToolResult repaired = RunTool({"qpdf", "--check", (dir / "repaired.pdf").string()});
        EXPECT_EQ(repaired.exitCode, 0) << repaired.output;
        EXPECT_EQ(PdfSecurity::CheckStructure(dir / "repaired.pdf", std::nullopt).Status,
                  PdfStructureStatus::Sound);
    }
    EXPECT_EQ(PdfSecurity::CheckStructure(dir / "junk.pdf", std::nullopt).Status,
              PdfStructureStatus::Damaged);
}

TEST(PdfSecurityTest, CheckStructureWithoutTheRightPasswordAsksForIt) {
    TempDir dir;
    WriteFile(dir / "in.pdf", MakeTextPdf({{{"Page"}}}));
    PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "locked.pdf", PdfProtection{"u", "o"});
    // A missing and a wrong password must lead to the same message; a locked file must not be
    // reported as a damaged one.
    for (const std::optional<std::string>& password :
         {std::optional<std::string>(), std::optional<std::string>("x")})
        ExpectPdfFailure([&] { PdfSecurity::CheckStructure(dir / "locked.pdf", password); },
                         PdfError::PasswordRequired, "The password is not correct.");
    // The open password is enough for a check, as checking changes nothing in the file.
    EXPECT_EQ(PdfSecurity::CheckStructure(dir / "locked.pdf", "u").Status, PdfStructureStatus::Sound);
}

TEST(PdfSecurityTest, ReadCheckKeepsDistinctProblemLinesUpToTheLimit) {
    // The two warnings differ in the letter case of the path and in the blanks around them. Once
    // the path is shortened and the line trimmed they are equal, so they count as one problem.
    std::string log = "checking /home/User/Docs/My File.pdf\nPDF Version: 1.7\n";
    log += "WARNING: /home/user/docs/my file.PDF: xref not found\n";
    log += "  WARNING: /home/User/Docs/My File.pdf: xref not found  \n";
    // This line and the next contain the word "errors" but belong to qpdf's usual closing remarks,
    // so they must not be listed as problems.
    log += "No syntax or stream encoding errors found; but there were warnings\n";
    log += "Errors that qpdf cannot detect may remain\n";
    // The 250 lines differ from one another, so it is the limit and not the removal of duplicates
    // that shortens the list.
    for (int i = 0; i < 250; ++i) log += "error " + std::to_string(i) + "\n";
    const auto check = PdfSecurity::ReadCheck({log, 3}, "/home/User/Docs/My File.pdf");
    EXPECT_EQ(check.Status, PdfStructureStatus::Repairable);
    // The list stops at 200: the merged warning takes index 0, and "error 0" to "error 198" fill
    // indexes 1 to 199. The remaining 51 error lines are dropped.
    ASSERT_EQ(check.Problems.size(), 200u);
    EXPECT_EQ(check.Problems[0], "WARNING: My File.pdf: xref not found");
    EXPECT_EQ(check.Problems[1], "error 0");
    EXPECT_EQ(check.Problems[199], "error 198");

    // Exit code 3 alone is enough for Repairable, even if no problem line could be read from the
    // output.
    EXPECT_EQ(PdfSecurity::ReadCheck({"", 3}, "a.pdf"),
              (PdfStructureCheck{PdfStructureStatus::Repairable, {}}));
    // The other way round, a warning line outweighs exit code 0.
    EXPECT_EQ(PdfSecurity::ReadCheck({"WARNING: a.pdf: odd", 0}, "a.pdf").Status,
              PdfStructureStatus::Repairable);
    // Exit code 2 means Damaged, although this line contains neither "warning" nor "error".
    EXPECT_EQ(PdfSecurity::ReadCheck({"qpdf: a.pdf: unable to find trailer", 2}, "a.pdf").Status,
              PdfStructureStatus::Damaged);
}

// The unused font leaves the file; the document's content never goes to disk.
TEST(PdfSecurityTest, RemoveUnusedDropsResourcesNoContentUsesInMemory) {
    // TMPDIR points to this fresh directory during the call, so a temporary file that is left
    // behind shows up in the last check of the test.
    TempDir temp;
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    PdfBuilder builder;
    // The page names its parent and the tree names its page, so neither text can be written first.
    // Reserving the numbers for the tree and catalog breaks the circle; Set fills in their bodies
    // once the page number is known.
    const int catalog = builder.Reserve();
    const int tree = builder.Reserve();
    const int used = builder.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Listed in the page's resources as /F2, while the content stream selects /F1 alone. Unused
    // thus means not named by the content, even though the resources refer to it.
    const int unused = builder.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    const int content = builder.AddStream("", "BT /F1 12 Tf 72 720 Td (Kept) Tj ET");
    const int page = builder.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                                 " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                                 std::to_string(used) + " 0 R /F2 " + std::to_string(unused) +
                                 " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    builder.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    builder.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    const std::string pdf = builder.Build(catalog);
    // Hands over a pointer and a length into pdf, so that string must stay alive and unchanged
    // during the call.
    const auto bytes =
        PdfSecurity::RemoveUnused({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()});
    ::unsetenv("TMPDIR");
    // Created after TMPDIR has been cleared, so it cannot end up inside temp and spoil the check
    // that temp is empty.
    TempDir dir;
    WriteFile(dir / "out.pdf", std::string(bytes.begin(), bytes.end()));
    // pdftotext closes each page with a form feed, so this exact match also shows that there is
    // one page and no other text.
    EXPECT_EQ(RunToolChecked({"pdftotext", (dir / "out.pdf").string(), "-"}), "Kept\n\n\f");
    EXPECT_TRUE(Has(RunToolChecked({"qpdf", "--show-xref", (dir / "out.pdf").string()}), "compressed"));
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 0);
    // The objects may sit in compressed object streams, where a plain search of the bytes would
    // miss font names. Finding Helvetica shows that the lookup reaches fonts, which gives the
    // absence of Courier its meaning.
    const testing::RawPdfText raw(std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(raw.Holds("Helvetica"));
    EXPECT_FALSE(raw.Holds("Courier"));
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

// A picture PDF: a large smooth RGB picture (re-encoded from level 1), a large grey one, and one below the
// smallest area the picture pass touches.
std::string PictureDocument() {
    // The areas are 90000, 50000 and 22500 pixels. Each picture is drawn at one point per pixel,
    // which is 72 dpi, so a test using this file looks at the encoding and not at downsampling.
    PicturePdf pdf;
    const int rgb = pdf.AddPicture(300, 300, "/DeviceRGB", PictureSamples(300, 300, 3));
    const int gray = pdf.AddPicture(250, 200, "/DeviceGray", PictureSamples(250, 200, 1, 2));
    const int small = pdf.AddPicture(150, 150, "/DeviceRGB", PictureSamples(150, 150, 3, 1));
    pdf.AddPage({{rgb, 72, 400, 300, 300}, {small, 72, 72, 150, 150}});
    pdf.AddPage({{gray, 72, 72, 250, 200}});
    return pdf.Build();
}

TEST(PdfSecurityTest, CompressWithQpdfReencodesLargePicturesFromLevelOne) {
    TempDir dir;
    WriteFile(dir / "in.pdf", PictureDocument());
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const auto out = dir / ("out" + std::to_string(level) + ".pdf");
        // The returned size must match the file on disk, which would expose a size taken before
        // the file was completely written.
        const auto size = PdfSecurity::CompressWithQpdf(dir / "in.pdf", std::nullopt, out, level, false);
        EXPECT_EQ(size, static_cast<std::int64_t>(std::filesystem::file_size(out)));
        EXPECT_LT(size, static_cast<std::int64_t>(std::filesystem::file_size(dir / "in.pdf")));
        const ToolResult check = RunTool({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto images = ListImages(out.string());
        // Small pictures and repeated passes must not add or drop pictures, so the count is
        // settled before the loop judges each one.
        ASSERT_EQ(images.size(), 3u);
        for (const ListedImage& image : images) {
            // Uses the class's own limit, so the expectation follows if MinPictureArea changes. At
            // level 0 even large pictures stay lossless; from level 1 the large ones turn into
            // "jpeg" and the small one remains "image".
            const bool large = image.Width * image.Height >= PdfSecurity::MinPictureArea;
            EXPECT_EQ(image.Encoding, level != 0 && large ? "jpeg" : "image") << image.Width;
        }
        // Object streams are generated at every level.
        EXPECT_TRUE(Has(RunToolChecked({"qpdf", "--show-xref", out.string()}), "compressed")) << level;
        EXPECT_TRUE(Has(RunToolChecked({"pdfinfo", out.string()}), "Title:"));
    }
    // Lower quality gives a smaller file.
    EXPECT_LT(std::filesystem::file_size(dir / "out3.pdf"), std::filesystem::file_size(dir / "out1.pdf"));
}

TEST(PdfSecurityTest, CompressCanDropMetadataAndKeepsEncryption) {
    TempDir dir;
    WriteFile(dir / "in.pdf", PictureDocument());
    // The last argument asks for metadata to be dropped; the test above passes false and expects
    // the title to survive.
    PdfSecurity::Compress(dir / "in.pdf", std::nullopt, dir / "bare.pdf", 2, true);
    const std::string info = RunToolChecked({"pdfinfo", (dir / "bare.pdf").string()});
    EXPECT_FALSE(Has(info, "Title:")) << info;
    EXPECT_FALSE(Has(info, "Author:")) << info;
    // Looks at the XMP metadata, which is stored apart from the title and author entries checked
    // before. Both places must be empty.
    EXPECT_EQ(RunToolChecked({"pdfinfo", "-meta", (dir / "bare.pdf").string()}), "");

    PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "locked.pdf", PdfProtection{"u", "o"});
    // The user password alone is given. The output must still accept "o" as a password afterwards,
    // so the encryption is carried over and not built anew from "u".
    PdfSecurity::Compress(dir / "locked.pdf", "u", dir / "locked-small.pdf", 1, false);
    EXPECT_TRUE(Has(ShowEncryption(dir / "locked-small.pdf", "o"), "R = 6"));
    const ToolResult check =
        RunTool({"qpdf", "--check", "--password=u", (dir / "locked-small.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Protected by a permissions password alone: opened without one, compressed, still protected.
    PdfSecurity::Protect(dir / "in.pdf", std::nullopt, dir / "restricted.pdf",
                         PdfProtection{"", "o", PdfPrintPermission::None});
    PdfSecurity::Compress(dir / "restricted.pdf", std::nullopt, dir / "restricted-small.pdf", 3, true);
    const std::string shown = ShowEncryption(dir / "restricted-small.pdf", "o");
    EXPECT_TRUE(Has(shown, "R = 6")) << shown;
    // The restriction must survive compression too: keeping the encryption but resetting its
    // permissions would pass the check before this one.
    EXPECT_TRUE(Has(shown, "print low resolution: not allowed")) << shown;
    ExpectPdfFailure([&] { PdfSecurity::Compress(dir / "locked.pdf", "bad", dir / "x.pdf", 1, false); },
                     PdfError::PasswordRequired, "The password is not correct.");
}

// The first pages of a typeset manual as 300 dpi JPEG photos, one per page (pdftoppm, then img2pdf).
std::filesystem::path PhotoDocument(const TempDir& dir, int pages) {
    // Writes numbered files beginning with "page" into the directory. The loop below takes each
    // .jpg it finds there, so the directory must not hold other JPEG files.
    RunToolChecked({"pdftoppm", "-jpeg", "-r", "300", "-f", "1", "-l", std::to_string(pages),
                    TypesetManualPdfs().front().string(), (dir / "page").string()});
    std::vector<std::string> arguments{"img2pdf"};
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".jpg") arguments.push_back(entry.path().string());
    // A directory is listed in no fixed order, while pdftoppm pads its page numbers so that
    // sorting by name gives page order. The first element is the program name and must stay in
    // front.
    std::sort(arguments.begin() + 1, arguments.end());
    const auto out = dir / "photos.pdf";
    arguments.insert(arguments.end(), {"-o", out.string()});
    RunToolChecked(arguments);
    return out;
}

TEST(PdfSecurityTest, CompressBringsPhotosToTheLevelsResolution) {
    TempDir dir;
    const auto input = PhotoDocument(dir, 2);
    const auto original = ListImages(input.string());
    ASSERT_EQ(original.size(), 2u);
    // Confirms the starting point: without pictures near 300 dpi the limits below could hold with
    // no downsampling at all.
    for (const auto& image : original) EXPECT_NEAR(image.XPpi, 300, 1);
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const auto out = dir / ("out" + std::to_string(level) + ".pdf");
        PdfSecurity::Compress(input, std::nullopt, out, level, false);
        const ToolResult check = RunTool({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto images = ListImages(out.string());
        ASSERT_EQ(images.size(), original.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].Encoding, "jpeg");
            // Level 0 must keep the pixel size exactly. The pictures may still be rewritten, but
            // not scaled.
            if (level == 0) {
                EXPECT_EQ(images[i].Width, original[i].Width);
                EXPECT_EQ(images[i].Height, original[i].Height);
            } else {
                // A picture up to 1.15 times the target may stay as it is, and 1 is added for
                // rounding. With a target of 100 dpi the bound is 116, far below the original 300.
                EXPECT_LE(images[i].XPpi, 1.15 * PdfSecurity::TargetDpi(level) + 1) << i;
                EXPECT_LE(images[i].YPpi, 1.15 * PdfSecurity::TargetDpi(level) + 1) << i;
            }
        }
    }
    EXPECT_LT(std::filesystem::file_size(dir / "out3.pdf"), std::filesystem::file_size(dir / "out1.pdf"));
    EXPECT_LT(std::filesystem::file_size(dir / "out1.pdf"), std::filesystem::file_size(input));
    // Only the output is left beside it: no partial file of the picture pass.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
}

// Pictures are found in the file by their stored data, which two different pictures may share: here the
// second twin shows the same samples inverted by its /Decode. Stored copies with the same dictionary are one
// picture and are still downsampled together.
TEST(PdfSecurityTest, CompressKeepsPicturesApartThatOnlyShareTheirData) {
    TempDir dir;
    std::string halves;  // black on the left, white on the right
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) halves.push_back(x < 150 ? '\x00' : '\xFF');
    PicturePdf pdf;
    const int plain = pdf.AddPicture(300, 300, "/DeviceGray", halves);
    // /Decode [1 0] swaps black and white on display, so this picture has the same stored bytes as
    // the one before but the opposite look.
    const int inverted = pdf.AddPicture(300, 300, "/DeviceGray", halves, "/Decode [1 0]");
    const std::string photo = PictureSamples(300, 300, 3);
    // Added twice on purpose: two separate objects with equal data and equal dictionaries, which
    // may be treated as one picture.
    const int copy1 = pdf.AddPicture(300, 300, "/DeviceRGB", photo);
    const int copy2 = pdf.AddPicture(300, 300, "/DeviceRGB", photo);
    // 300 pixels over 2 inches: 150 dpi, above what level 3 keeps (1.15 x 100).
    pdf.AddPage({{plain, 72, 400, 144, 144},
                 {inverted, 300, 400, 144, 144},
                 {copy1, 72, 100, 144, 144},
                 {copy2, 300, 100, 144, 144}});
    WriteFile(dir / "in.pdf", pdf.Build());
    PdfSecurity::Compress(dir / "in.pdf", std::nullopt, dir / "out.pdf", 3, false);

    // Mean grey of the left and right half of a picture drawn at x, 400 (72 dpi render, y from the top).
    const auto halvesOf = [&](const std::string& name, int x) {
        // pdftoppm adds ".ppm" to the name it is given, so the extension is removed first:
        // "out.pdf" is rendered to "out.ppm", which is read next.
        RunToolChecked({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", (dir / name).string(),
                        (dir / name).replace_extension().string()});
        const Ppm ppm = ReadPpm((dir / name).replace_extension(".ppm"));
        const auto mean = [&](int x0, int x1) {
            long sum = 0, count = 0;
            // At 72 dpi one pixel is one point. The picture reaches from y 400 to 544 on a page
            // 792 high, which is rows 248 to 392 from the top; 10 rows are left out at each end,
            // so rows 258 to 381 are read. Taking the first colour channel is enough for a grey
            // picture.
            for (int y = 792 - 544 + 10; y < 792 - 400 - 10; ++y)
                for (int px = x0; px < x1; ++px, ++count)
                    sum += ppm.Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(ppm.Width) +
                                    static_cast<std::size_t>(px)) *
                                   3];
            return static_cast<int>(sum / count);
        };
        // The picture is 144 wide with its middle at x + 72. For x = 72 the columns are 82 to 133
        // and 154 to 205, at least 10 pixels from the edges and the middle, where scaling and JPEG
        // blur the values.
        return std::pair{mean(x + 10, x + 62), mean(x + 82, x + 134)};
    };
    // The input is measured first, which proves that the twins really look opposite before
    // compression is judged by the same limits.
    for (const char* name : {"in.pdf", "out.pdf"}) {
        SCOPED_TRACE(name);
        const auto [plainLeft, plainRight] = halvesOf(name, 72);
        // The samples are 0 and 255; the limits of 40 and 215 leave room for lossy encoding but
        // not for a swapped or merged picture.
        EXPECT_LT(plainLeft, 40);
        EXPECT_GT(plainRight, 215);
        const auto [invertedLeft, invertedRight] = halvesOf(name, 300);
        EXPECT_GT(invertedLeft, 215);
        EXPECT_LT(invertedRight, 40);
    }
    const auto images = ListImages((dir / "out.pdf").string());
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].Width, 300);  // the twins keep their own data
    EXPECT_EQ(images[1].Width, 300);
    // 300 pixels over 144 points are 150 dpi, and 2 inches at 100 dpi give 200 pixels.
    EXPECT_EQ(images[2].Width, 200);  // the copies are one picture, brought to 100 dpi
    EXPECT_EQ(images[3].Width, 200);
    const ToolResult check = RunTool({"qpdf", "--check", (dir / "out.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST(PdfSecurityTest, CompressKeepsRealDocumentsSound) {
    TempDir dir;
    for (const auto& input : TypesetManualPdfs()) {
        // The two ends of the level range: 0 leaves picture sizes alone and 3 reduces them the
        // most.
        for (int level : {0, 3}) {
            SCOPED_TRACE(input.filename().string() + " level " + std::to_string(level));
            const auto out = dir / "out.pdf";
            const auto size = PdfSecurity::Compress(input, std::nullopt, out, level, false);
            EXPECT_LT(size, static_cast<std::int64_t>(std::filesystem::file_size(input)));
            const ToolResult check = RunTool({"qpdf", "--check", out.string()});
            EXPECT_EQ(check.exitCode, 0) << check.output;
            // The text of input and output must be identical, so compression may touch how content
            // is stored but not what can be read from it.
            EXPECT_EQ(RunToolChecked({"pdftotext", input.string(), "-"}),
                      RunToolChecked({"pdftotext", out.string(), "-"}));
        }
    }
}

}  // namespace
}  // namespace vantle::pdfengine
