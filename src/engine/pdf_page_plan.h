// One page of a document to be composed: a page of a source document, or a new blank page, with quarter turns
// added to its own rotation.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantle::pdfengine {

struct PdfPagePlan {
    // The source index of a new blank page.
    static constexpr std::int32_t Blank = -1;

    std::int32_t Source = 0;
    std::int32_t Page = 0;
    // Clockwise, taken modulo 4; negative values turn counter-clockwise. Blank pages are never turned.
    std::int32_t QuarterTurns = 0;
    // Read only for a blank page.
    double BlankWidth = 0;
    double BlankHeight = 0;

    static PdfPagePlan BlankPage(double width, double height) { return {Blank, 0, 0, width, height}; }

    // Two sizes that are both not a number count as equal.
    bool operator==(const PdfPagePlan& other) const {
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return Source == other.Source && Page == other.Page && QuarterTurns == other.QuarterTurns &&
               same(BlankWidth, other.BlankWidth) && same(BlankHeight, other.BlankHeight);
    }
};

// A document whose pages a composition took from.
struct PdfPageSource {
    std::filesystem::path Path;
    std::optional<std::string> Password;
    // Its interactive form goes with its pages.
    bool CarryForm = false;
};

}  // namespace vantle::pdfengine
