// The start-up file list: existing files only, in command-line order with duplicates, made absolute against
// the working folder so that the recent files and the session name them from anywhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "app/app.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;

TEST(StartupArgumentsTest, ExistingFilesAreKeptInOrderAsAbsolutePaths) {
    vantle::testing::TempDir dir;
    const fs::path folder = fs::canonical(dir.Path());
    std::ofstream(folder / "a.pdf") << "a";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "b.pdf") << "b";
    const fs::path previous = fs::current_path();
    fs::current_path(folder / "sub");

    std::vector<std::string> arguments = {"folvary", "../a.pdf", "sub", "b.pdf", "missing.pdf", "..", "./b.pdf",
                                          (folder / "a.pdf").string(), "--pdf-worker", "b.pdf"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    const auto files = StartupArguments::ExistingFiles(static_cast<int>(argv.size()), argv.data());
    fs::current_path(previous);

    const std::string a = (folder / "a.pdf").string();
    const std::string b = (folder / "sub" / "b.pdf").string();
    EXPECT_EQ(files, (std::vector<std::string>{a, b, b, a, b}));
}

}  // namespace
}  // namespace vantle::pdfvantle
