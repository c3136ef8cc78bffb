/*
 * Makes the PDFs that engine tests work on and measures what comes out. The page makers hand
 * object bodies to a builder, which works out byte offsets only when the whole file is put
 * together. Other helpers run qpdf and poppler as child processes, passing files through a folder
 * the caller supplies, and turn their output into words or pixels. Missing fixtures and unreadable
 * images throw, so a broken setup is not mistaken for a test result.
 */
#include "engine/engine_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/pdf_document.h"
#include "engine/worker/pdf_composer.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

// The number returned is the count after the push: the first body is object 1 and stands at index
// 0.
int PdfBuilder::Add(std::string body) {
    objects_.push_back(std::move(body));
    return static_cast<int>(objects_.size());
}

// An empty body holds the place, so later objects can name this number before its content is
// known. Set must fill it before Build.
int PdfBuilder::Reserve() {
    return Add({});
}

void PdfBuilder::Set(int number, std::string body) {
    // The checked access throws for a number that was not handed out; 0 wraps to a huge index and
    // throws as well.
    objects_.at(static_cast<std::size_t>(number - 1)) = std::move(body);
}

int PdfBuilder::AddStream(const std::string& entries, const std::string& data) {
    // The length counts the data alone. The line break before "endstream" is not part of it, so
    // binary data comes back unchanged.
    return Add("<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

std::string PdfBuilder::Build(int root, const std::string& trailerExtra) const {
    // The comment line with four bytes above 127 tells tools that the file is binary. These two
    // lines take 15 bytes, so object 1 starts at offset 15.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // The offset has to be taken before the object is appended, since the table points at the
        // first digit of its header.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 is the head of the free list that the format requires, so the table has one entry
    // more than there are objects.
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Readers find entries by position, so each must be exactly 20 bytes, including the blank
        // before the line break. Object 1 gives "0000000015 00000 n ".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R " + trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// Brackets delimit a PDF string and the backslash escapes, so these three get a backslash: "f(x)"
// becomes "f\(x\)".
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string MakeTextPdf(const std::vector<TextPage>& pages, const std::string& info) {
    PdfBuilder pdf;
    // The catalog and page tree are reserved first because each page names its parent, while the
    // tree can list its pages only after they have been added.
    const int catalog = pdf.Reserve();
    const int pageTree = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (const TextPage& page : pages) {
        std::ostringstream content;
        // TL sets the distance that T* moves down after each line; Td places the first baseline an
        // inch from the left edge.
        content << "BT /F1 " << page.FontSize << " Tf " << page.Leading << " TL 72 720 Td\n";
        for (const std::string& line : page.Lines) content << "(" << Escape(line) << ") Tj T*\n";
        content << "ET\n";
        const int stream = pdf.AddStream("", content.str());
        const int pageObject =
            pdf.Add("<< /Type /Page /Parent " + std::to_string(pageTree) +
                    " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                    " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
        // Each page adds its stream and then itself. After catalog 1, tree 2 and font 3, two pages
        // give the list "5 0 R 7 0 R".
        kids += std::to_string(pageObject) + " 0 R ";
    }
    pdf.Set(pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pageTree) + " 0 R >>");
    std::string trailer;
    // The text becomes an object body as it stands, so the caller passes a complete dictionary
    // with its << and >>.
    if (!info.empty()) trailer = "/Info " + std::to_string(pdf.Add(info)) + " 0 R";
    return pdf.Build(catalog, trailer);
}

// Entries and content go in unescaped. The page tree has no box to inherit, so a caller who
// replaces the default entries, say to add a rotation, must give the MediaBox again.
std::string MakePagesPdf(const std::vector<RawPage>& pages) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pageTree = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (const RawPage& page : pages) {
        const int stream = pdf.AddStream("", page.Content);
        kids += std::to_string(pdf.Add("<< /Type /Page /Parent " + std::to_string(pageTree) + " 0 R " +
                                       page.Entries + " /Resources << /Font << /F1 " + std::to_string(font) +
                                       " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>")) +
                " 0 R ";
    }
    pdf.Set(pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pageTree) + " 0 R >>");
    return pdf.Build(catalog);
}

std::filesystem::path ThirdPartyFixture(const std::string& relative) {
    const std::filesystem::path path = std::filesystem::path(FOLVARY_FIXTURES_DIR) / "third_party" / relative;
    if (!std::filesystem::exists(path)) throw std::runtime_error("missing test file " + path.string());
    return path;
}

std::vector<std::filesystem::path> TypesetManualPdfs() {
    return {ThirdPartyFixture("debian/fontconfig-user.pdf"),
            ThirdPartyFixture("debian/shared-mime-info-spec.pdf")};
}

std::vector<SampleFile> SampleFiles() {
    std::vector<SampleFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(ThirdPartyFixture("sample-files"))) {
        if (entry.path().extension() != ".pdf") continue;
        SampleFile file{entry.path(), std::nullopt};
        // files.json marks this one encrypted without giving its password.
        if (file.Name() == "005-libreoffice-writer-password__libreoffice-writer-password.pdf")
            file.Password = "openpassword";
        files.push_back(std::move(file));
    }
    // A directory is listed in no fixed order; sorting keeps the order of the tests and their
    // messages the same on each machine.
    std::sort(files.begin(), files.end(),
              [](const SampleFile& a, const SampleFile& b) { return a.Path < b.Path; });
    // An incomplete checkout fails here instead of letting tests pass on fewer files.
    if (files.size() != 31) throw std::runtime_error("the sample collection should hold 31 files");
    return files;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

Ppm ReadPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Ppm ppm;
    in >> magic >> ppm.Width >> ppm.Height >> maxValue;
    // Exactly one white space byte separates the header from the pixels. Skipping more would
    // swallow a first pixel whose value happens to be that of a blank or line break.
    in.get();
    if (magic != "P6" || maxValue != 255) throw std::runtime_error("not a binary PPM: " + path.string());
    // The factors are widened before they are multiplied, so the product is not computed in int.
    ppm.Rgb.resize(static_cast<std::size_t>(ppm.Width) * static_cast<std::size_t>(ppm.Height) * 3);
    in.read(reinterpret_cast<char*>(ppm.Rgb.data()), static_cast<std::streamsize>(ppm.Rgb.size()));
    return ppm;
}

WordsFound FindWords(const std::filesystem::path& pdf, const std::vector<std::string>& lines) {
    // A multiset keeps repeated words apart and ignores their order, so a different reading order
    // in the PDF does not lower the score.
    std::multiset<std::string> found;
    for (const auto& word : Words(vantle::testing::RunToolChecked({"pdftotext", pdf.string(), "-"})))
        found.insert(word);
    WordsFound result;
    for (const auto& line : lines)
        for (const auto& word : Words(line)) {
            ++result.Expected;
            if (auto it = found.find(word); it != found.end()) {
                ++result.Matched;
                // Erasing by iterator removes one copy; erasing by value would remove all of them.
                // With "a a b" expected and "a b" found, 2 of 3 match.
                found.erase(it);
            }
        }
    return result;
}

const std::vector<QpdfProtection> kQpdfProtections{
    {"AES-256", {"256"}, "R = 6"},
    {"AES-128", {"128", "--use-aes=y"}, "R = 4"},
    {"RC4-128", {"128", "--use-aes=n"}, "R = 3"},
};

std::string ProtectWithQpdf(const std::filesystem::path& folder, const std::string& pdf,
                            const QpdfProtection& protection, const std::string& user) {
    const auto plain = folder / "plain.pdf";
    const auto locked = folder / "protected.pdf";
    vantle::testing::WriteFile(plain, pdf);
    // The order matters to qpdf: user password, owner password, key length, cipher options, then
    // "--" before the file names. Newer releases refuse RC4 unless weak ciphers are allowed.
    std::vector<std::string> arguments{"qpdf", "--allow-weak-crypto", "--encrypt", user, "owner"};
    arguments.insert(arguments.end(), protection.Arguments.begin(), protection.Arguments.end());
    arguments.insert(arguments.end(), {"--", plain.string(), locked.string()});
    vantle::testing::RunToolChecked(arguments);
    // The file names are fixed, so another call with the same folder overwrites both files; the
    // returned bytes stay valid.
    return vantle::testing::ReadFile(locked);
}

std::string ComposeEdits(const std::filesystem::path& pdf, const std::optional<std::string>& password,
                         const std::vector<std::shared_ptr<const PdfPageEdit>>& edits) {
    auto document = PdfDocument::Open(pdf, password);
    std::vector<PdfPagePlan> plan;
    // Each step names a source by its index and a page in it. There is one source, so the index
    // stays 0.
    for (std::int32_t page = 0; page < document->PageCount(); ++page) plan.push_back({0, page});
    // This is a plain pointer, so the document must stay open until Compose has returned.
    PdfDocument* const sources[] = {document.get()};
    return PdfComposer::Compose(sources, plan, edits).Bytes;
}

int WorstChannelDifference(const std::filesystem::path& a, const std::filesystem::path& b,
                           const std::filesystem::path& folder) {
    vantle::testing::RunToolChecked({"pdftoppm", "-r", "50", a.string(), (folder / "before").string()});
    vantle::testing::RunToolChecked({"pdftoppm", "-r", "50", b.string(), (folder / "after").string()});
    // The tool appends the page number, padded to the width of the page count. The name "-1"
    // therefore expects PDFs of fewer than ten pages.
    const auto before = ReadPpm(folder / "before-1.ppm");
    const auto after = ReadPpm(folder / "after-1.ppm");
    // A real difference lies between 0 and 255, so -1 cannot be confused with one. Callers must
    // check for it before testing an upper limit, which it would pass.
    if (before.Rgb.size() != after.Rgb.size()) return -1;
    int worst = 0;
    // The bytes are promoted to int before the subtraction, so 3 - 5 is -2 and counts as 2 instead
    // of wrapping round.
    for (std::size_t i = 0; i < before.Rgb.size(); ++i)
        worst = std::max(worst, std::abs(before.Rgb[i] - after.Rgb[i]));
    return worst;
}

}  // namespace vantle::pdfengine::testing
