#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/conversion/pdf_image_export.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A user's file named like the target plus ".partial" survives; a failed write leaves only what was there.
TEST(PdfImageExportWrite, ReplacesTheTargetAndLeavesNoWorkFile) {
    vantle::testing::TempDir dir;
    const fs::path target = dir / "image-p3-1.png";
    vantle::testing::WriteFile(target, "old");
    vantle::testing::WriteFile(dir / "image-p3-1.png.partial", "mine");

    PdfImageExport::WriteAtomic(target, [](OutputStream& stream) { stream.Write("picture"); });
    EXPECT_EQ(vantle::testing::ReadFile(target), "picture");

    EXPECT_THROW(PdfImageExport::WriteAtomic(target,
                                             [](OutputStream& stream) {
                                                 stream.Write("half");
                                                 throw std::runtime_error("encoder failed");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(vantle::testing::ReadFile(target), "picture");
    EXPECT_EQ(vantle::testing::ReadFile(dir / "image-p3-1.png.partial"), "mine");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"image-p3-1.png", "image-p3-1.png.partial"}));
}

}  // namespace
}  // namespace vantle::pdfengine
