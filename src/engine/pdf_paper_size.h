// Named paper sizes, portrait, in points.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdfengine {

struct PdfPaperSize {
    std::string Name;
    double Width = 0;
    double Height = 0;

    bool operator==(const PdfPaperSize&) const = default;
    // Lists show paper sizes by name.
    const std::string& ToString() const { return Name; }

    // A4, Letter, Legal, A3, A5 in this order; built once.
    static const std::vector<PdfPaperSize>& Standard();
    // The first standard size whose name matches ignoring ASCII case; none for an unknown or empty name.
    static std::optional<PdfPaperSize> Find(std::string_view name);
};

}  // namespace vantle::pdfengine
