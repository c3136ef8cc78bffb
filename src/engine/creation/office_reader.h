// Word, Excel and PowerPoint files (Office Open XML) read as Markdown: headings, list items, paragraphs,
// tables, sheet and slide titles. Pictures, formatting, charts, notes and comments are left out.
//
// Package parts are read through libzip into memory (at most MaxEntryBytes each, counting the bytes actually
// inflated, whatever the archive claims) and parsed with pugixml. Elements are matched by namespace and local
// name from the declarations in scope, never by the prefix a producer chose. A part with a document type
// declaration is refused, so no entity beyond XML's own is ever expanded. Every walk over a tree is
// iterative, so deep nesting costs memory in proportion to the part, never stack.
//
// Stateless; every call opens its own archive and may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdfengine {

class OfficeReader {
public:
    static constexpr std::uint64_t MaxEntryBytes = 67108864;
    static constexpr int MaxRows = 5000;
    static constexpr int MaxColumns = 60;
    static constexpr std::size_t ChunkBytes = 81920;
    // The most Markdown one file may give (and the most cell text one table may hold while it is read).
    static constexpr std::uint64_t MaxTextBytes = 67108864;

    // By the extension alone (".docx", ".xlsx", ".pptx", any letter case); the file is not opened.
    static bool IsSupported(const std::filesystem::path& path);

    // The Markdown text of the file. PdfException InvalidFormat for a file that is no ZIP archive, another
    // extension, a damaged part (or one with a DTD) and a missing main part; TooLarge for a part above
    // MaxEntryBytes and for text beyond MaxTextBytes.
    static std::string ToMarkdown(const std::filesystem::path& path);
    // The same over the bytes of a file; fileName gives the extension and the name in messages.
    static std::string ToMarkdown(std::span<const std::uint8_t> bytes, std::string_view fileName);

    // Markdown building blocks.
    static std::string Md(std::string_view text);
    static std::string Cell(std::string_view text);
    static void Table(std::string& out, const std::vector<std::vector<std::string>>& rows);
    // "B12" -> column 2, row 12 (both one-based); none for anything else ("b12", "$B$12", "B", "12").
    struct CellReference {
        int Column = 0;
        int Row = 0;
    };
    static std::optional<CellReference> TryCellReference(std::string_view text);
};

}  // namespace vantle::pdfengine
