#include "engine/pdf_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>

#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::MakeTextPdf;
using testing::RunTool;
using testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

std::filesystem::path WriteTextPdf(const TempDir& dir, const std::string& name, int pages = 2) {
    std::vector<TextPage> content;
    for (int i = 0; i < pages; ++i) content.push_back({{"Page " + std::to_string(i + 1) + " of the sample"}});
    const auto path = dir / name;
    WriteFile(path, MakeTextPdf(content));
    return path;
}

std::string SaveToString(PdfDocument& document, bool removeSecurity, bool incremental) {
    std::ostringstream out;
    document.Save(out, removeSecurity, incremental);
    return out.str();
}

void ExpectQpdfAccepts(const std::filesystem::path& path) {
    const auto check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
}

TEST(PdfDocumentOpen, FailuresCarryTheirKindAndMessage) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    WriteFile(dir / "notes.pdf", "These are plain notes, not a PDF at all.\n");
    const auto encrypted = dir / "encrypted.pdf";
    ASSERT_EQ(RunTool({"qpdf", "--encrypt", "user-secret", "owner-secret", "256", "--", plain.string(),
                       encrypted.string()})
                  .ExitCode,
              0);

    struct Case {
        std::filesystem::path Path;
        std::optional<std::string> Password;
        PdfError Error;
        std::string Message;  // empty: only the kind is fixed
    };
    const std::vector<Case> cases{
        {dir / "missing.pdf", std::nullopt, PdfError::FileNotFound, ""},
        {dir / "no-folder" / "missing.pdf", std::nullopt, PdfError::FileNotFound, ""},
        {dir / "notes.pdf", std::nullopt, PdfError::InvalidFormat,
         "The file is not a valid PDF or is damaged."},
        {encrypted, std::nullopt, PdfError::PasswordRequired,
         "The document is password protected, or the password is wrong."},
        {encrypted, std::string("wrong"), PdfError::PasswordRequired,
         "The document is password protected, or the password is wrong."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.string());
        try {
            PdfDocument::Open(c.Path, c.Password);
            ADD_FAILURE() << "opened";
        } catch (const PdfException& failure) {
            EXPECT_EQ(failure.Error(), c.Error);
            if (!c.Message.empty()) EXPECT_EQ(std::string(failure.what()), c.Message);
            if (c.Error == PdfError::FileNotFound)
                EXPECT_NE(std::string(failure.what()).find(c.Path.string()), std::string::npos);
        }
    }
    EXPECT_THROW(PdfDocument::Open(""), ArgumentException);
    // Both passwords open the file.
    EXPECT_EQ(PdfDocument::Open(encrypted, std::string("user-secret"))->PageCount(), 2);
    EXPECT_EQ(PdfDocument::Open(encrypted, std::string("owner-secret"))->PageCount(), 2);
}

TEST(PdfDocumentSave, IncrementalSaveOfCrossReferenceStreamPassesQpdf) {
    TempDir dir;
    const auto plain = WriteTextPdf(dir, "plain.pdf");
    const auto streams = dir / "streams.pdf";
    ASSERT_EQ(RunTool({"qpdf", "--object-streams=generate", plain.string(), streams.string()}).ExitCode, 0);
    for (const auto& source : {plain, streams}) {
        SCOPED_TRACE(source.string());
        const std::string original = ReadFile(source);
        auto document = PdfDocument::Open(source);
        const std::string saved = SaveToString(*document, false, true);
        ASSERT_GE(saved.size(), original.size());
        EXPECT_EQ(saved.substr(0, original.size()), original);
        WriteFile("/tmp/i8-incr-" + source.filename().string(), saved);
        WriteFile("/tmp/i8-orig-" + source.filename().string(), original);
        WriteFile(dir / "out.pdf", saved);
        ExpectQpdfAccepts(dir / "out.pdf");
    }
}

}  // namespace
}  // namespace vantle::pdfengine
