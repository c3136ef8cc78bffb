/*
 * Uses qpdf as an independent reader of written PDF files. QpdfJson runs it and parses the dump
 * that QpdfObject and QpdfTrailer then look into, while QpdfCheckProblems returns an empty text
 * when the check passes. EofMarkers needs no tool and counts in the bytes alone.
 */
#include "engine/writing/file_layer_checks.h"

#include <gtest/gtest.h>

#include "support/run_tool.h"

namespace vantle::pdfengine::testing {

Json QpdfJson(const std::filesystem::path& path) {
    auto result = vantle::testing::RunTool(
        {"qpdf", "--json=2", "--json-key=qpdf", "--json-key=acroform", "--json-key=pages", path.string()});
    // qpdf exits with 3 for warnings; the JSON is still complete then.
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 3) << result.output;
    // Starting at the first brace skips text ahead of the JSON, such as a warning. Without a brace
    // the result is null.
    auto start = result.output.find('{');
    if (start == std::string::npos) return Json();
    return vantle::ParseJson(std::string_view(result.output).substr(start),
                             vantle::JsonReadOptions{.maxDepth = 512});
}

Json QpdfObject(const Json& json, int number) {
    const auto& objects = json.at("qpdf").at(1);
    auto key = "obj:" + std::to_string(number) + " 0 R";
    if (!objects.contains(key)) return Json();
    const auto& entry = objects.at(key);
    // For a stream this is the object that holds its dictionary, so callers go one level deeper
    // than for a plain value.
    if (entry.contains("stream")) return entry.at("stream");
    return entry.at("value");
}

Json QpdfTrailer(const Json& json) {
    return json.at("qpdf").at(1).at("trailer").at("value");
}

std::string QpdfCheckProblems(const std::filesystem::path& path) {
    auto result = vantle::testing::RunTool({"qpdf", "--check", path.string()});
    if (result.exitCode == 0) return {};
    return "exit " + std::to_string(result.exitCode) + ": " + result.output;
}

int EofMarkers(const PdfBytes& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int count = 0;
    for (auto at = text.find("%%EOF"); at != std::string_view::npos; at = text.find("%%EOF", at + 5)) ++count;
    return count;
}

}  // namespace vantle::pdfengine::testing
