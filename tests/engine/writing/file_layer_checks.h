// Reading the file layer's outputs back through qpdf: its structure check and its JSON form of the objects.
#pragma once

#include <filesystem>
#include <string>

#include "common/json.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine::testing {

// qpdf's JSON (version 2) of a file: the "qpdf" objects and the "acroform" and "pages" sections.
Json QpdfJson(const std::filesystem::path& path);
// The value of object `number` (generation 0) in that JSON; null when qpdf lists no such object.
Json QpdfObject(const Json& json, int number);
Json QpdfTrailer(const Json& json);

// Runs qpdf --check on the file and returns its exit code and output as one text when it fails.
std::string QpdfCheckProblems(const std::filesystem::path& path);

// How many incremental sections (each ending in "%%EOF") the bytes hold.
int EofMarkers(const PdfBytes& bytes);

}  // namespace vantle::pdfengine::testing
