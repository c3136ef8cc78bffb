// Storing JPEG bytes in image objects: the picture poppler finds in the saved file is the JPEG given, and
// bytes that are no JPEG are refused instead of leaving an empty picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/creation/pdf_creator.h"
#include "engine/engine_fixtures.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace native;
using testing::MakePagesPdf;
using testing::RawPage;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

// PDFium may hand over the file in several blocks, so each one is appended to the string State
// points to. Returning 1 reports success; 0 would make the save fail.
int Append(FileWrite* self, const void* data, unsigned long size) {
    static_cast<std::string*>(self->State)->append(static_cast<const char*>(data), size);
    return 1;
}

std::string SaveCopy(DocumentHandle document) {
    std::string out;
    FileWrite write{1, &Append, &out};
    EXPECT_TRUE(Pdfium::FPDF_SaveAsCopy(document, &write, SaveNoIncremental));
    return out;
}

std::vector<std::uint8_t> Jpeg(int width, int height) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width * height * 4), 0x80);
    return PictureCodec::EncodeJpeg(bgra, width, height, 80);
}

TEST(PdfCreatorJpeg, StoresTheBytesUnchangedAndRefusesOthers) {
    Pdfium::EnsureInitialized();
    TempDir dir;
    const std::vector<std::uint8_t> jpeg = Jpeg(40, 30);
    std::string saved;
    {
        // Declared first, the lock is destroyed last, after the page and document handles below
        // have been closed. The block ends before the poppler tools start, since they need just
        // the saved bytes.
        SyncLock lock(Pdfium::Sync());
        ScopedMemoryDocument document(MakePagesPdf({RawPage{}}));
        ASSERT_TRUE(document);
        ScopedPage page(Pdfium::FPDF_LoadPage(document.Get(), 0));
        ScopedPageObject image(Pdfium::FPDFPageObj_NewImageObj(document.Get()));
        PdfCreator::LoadJpeg(page.Get(), image.Get(), jpeg, "picture");
        ASSERT_TRUE(Pdfium::FPDFImageObj_SetMatrix(image.Get(), 200, 0, 0, 150, 72, 72));
        // The page takes ownership here, so Release must give the handle up or the object would be
        // freed twice.
        Pdfium::FPDFPage_InsertObject(page.Get(), image.Release());

        for (const std::string& bad :
             {std::string(), std::string("not a jpeg"), std::string("\xFF\xD8\xFF\xE0", 4)}) {
            SCOPED_TRACE(bad.size());
            ScopedPageObject other(Pdfium::FPDFPageObj_NewImageObj(document.Get()));
            const std::vector<std::uint8_t> bytes(bad.begin(), bad.end());
            try {
                PdfCreator::LoadJpeg(page.Get(), other.Get(), bytes, "picture");
                // By default a gtest failure does not throw, so the handler below sees just what
                // LoadJpeg raised. An exception of another type leaves the loop and fails the
                // test.
                ADD_FAILURE() << "accepted";
            } catch (const PdfException& e) {
                EXPECT_EQ(e.Error(), PdfError::InvalidFormat);
                EXPECT_STREQ(e.what(), "picture: the JPEG could not be read.");
            }
        }
        // Writes the inserted image into the page's content stream; without it the saved page
        // would not draw the picture.
        ASSERT_TRUE(Pdfium::FPDFPage_GenerateContent(page.Get()));
        saved = SaveCopy(document.Get());
    }
    vantle::testing::WriteFile(dir / "out.pdf", saved);
    const std::string list = RunToolChecked({"pdfimages", "-list", (dir / "out.pdf").string()});
    EXPECT_NE(list.find("   40    30  rgb     3   8  jpeg"), std::string::npos) << list;
    RunToolChecked({"pdfimages", "-j", (dir / "out.pdf").string(), (dir / "x").string()});
    const std::string extracted = vantle::testing::ReadFile(dir / "x-000.jpg");
    // Comparing bytes, not pixels, rules out a decode and re-encode on the way in; -j makes
    // pdfimages write the stored JPEG data as it is.
    EXPECT_EQ(extracted, std::string(jpeg.begin(), jpeg.end()));
}

TEST(PdfCreatorJpeg, ReadMemoryNeverReadsPastTheBytes) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    std::span<const std::uint8_t> view(bytes);
    unsigned char buffer[8] = {};
    EXPECT_EQ(PdfCreator::ReadMemory(&view, 1, buffer, 3), 1);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[2], 4);
    EXPECT_EQ(PdfCreator::ReadMemory(&view, 0, buffer, 5), 1);
    // This asks for indexes 3 to 5 while the last one is 4; the read is refused as a whole, not
    // shortened.
    EXPECT_EQ(PdfCreator::ReadMemory(&view, 3, buffer, 3), 0);
    EXPECT_EQ(PdfCreator::ReadMemory(&view, 6, buffer, 0), 0);
    // Position plus size wraps round to 1 here, which a plain sum test against the 5 bytes would
    // accept.
    EXPECT_EQ(PdfCreator::ReadMemory(&view, ~0ul, buffer, 2), 0);
}

}  // namespace
}  // namespace vantle::pdfengine
