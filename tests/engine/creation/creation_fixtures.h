// Helpers for the text-to-PDF tests: writing a created PDF to a file and reading it back with poppler and
// qpdf.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/creation/text_pdf_writer.h"

namespace vantle::pdfengine::testing {

// Writes a Markdown (or plain) text as a PDF file at path; returns the page count.
int WriteTextPdf(const std::filesystem::path& path, const std::string& text, bool markdown = true,
                 double width = 595, double height = 842, double margin = 56.7, double fontSize = 11,
                 std::optional<std::string> title = std::nullopt);

// pdftotext of the whole file (or one page, counted from 1), in reading order, UTF-8.
std::string PdfText(const std::filesystem::path& path, int page = 0);
// The text with every run of white space made one space.
std::string Squeezed(const std::string& text);

// A ZIP archive of the named entries (deflated), written with libzip: the office packages the tests build.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vantle::pdfengine::testing
