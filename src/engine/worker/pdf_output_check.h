// qpdf answers "succeeded with warnings" also for a copy that lost what it read (a file it decrypted but
// wrote back with a broken key has no pages left). Before an operation that ran qpdf answers success, what it
// wrote must open here with the pages of what it was given; otherwise the operation fails and leaves nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantle::pdfengine {

class PdfOutputCheck {
public:
    // The page count of a file as the engine opens it; none when it does not open.
    static std::optional<std::int32_t> PagesOf(const std::filesystem::path& path,
                                               const std::optional<std::string>& password);

    // PdfException Unknown unless the file opens with the password and has the expected pages (at least
    // one when nothing is expected).
    static void Expect(const std::filesystem::path& path, const std::optional<std::string>& password,
                       std::optional<std::int32_t> expected);
    static void Expect(std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
                       std::optional<std::int32_t> expected);

    // Lets write make output's content in a hidden work file beside it, checks that file against the pages
    // of source, and only then moves it over output; on any failure the work file goes and output stays as
    // it was. outputPassword opens what write made.
    static void WriteChecked(const std::filesystem::path& source, const std::optional<std::string>& password,
                             const std::filesystem::path& output,
                             const std::optional<std::string>& outputPassword,
                             const std::function<void(const std::filesystem::path& work)>& write);
};

}  // namespace vantle::pdfengine
