#include "engine/creation/creation_fixtures.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "common/byte_stream.h"
#include "support/run_tool.h"

namespace vantle::pdfengine::testing {

int WriteTextPdf(const std::filesystem::path& path, const std::string& text, bool markdown, double width,
                 double height, double margin, double fontSize, std::optional<std::string> title) {
    auto file = FileOutputStream::Create(path);
    const int pages = TextPdfWriter::Write(
        TextPdfRequest{text, markdown, width, height, margin, fontSize, std::move(title)}, file);
    file.Close();
    return pages;
}

std::string PdfText(const std::filesystem::path& path, int page) {
    std::vector<std::string> arguments{"pdftotext", "-enc", "UTF-8"};
    if (page > 0) {
        arguments.insert(arguments.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    arguments.insert(arguments.end(), {path.string(), "-"});
    return vantle::testing::RunToolChecked(arguments);
}

std::string Squeezed(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [name, bytes] : entries) {
        // libzip reads the buffers when the archive is closed; the entries outlive that.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

}  // namespace vantle::pdfengine::testing
