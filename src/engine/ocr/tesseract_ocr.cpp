/*
 * Runs the Tesseract program as a child process, once per page, and finds or copies what it needs.
 * Locate finds the executable, InstalledModelFolders derives the model folders around it, and
 * PrepareModels copies the wanted files into the caller's model folder. That has to come before
 * Recognize, which points the program at this one folder. Recognize puts the PNG made by ToPng
 * into a temporary folder, waits for the process and reads back its PDF, text and TSV files. The
 * one setting shared by all calls is the page timeout.
 */
#include "engine/ocr/tesseract_ocr.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/atomic_write.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "common/text.h"
#include "common/text_pattern.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace fs = std::filesystem;

namespace {

// Three minutes. Atomic because pages are recognized on several threads while the value may be
// set; a process already running keeps the timeout it was started with.
std::atomic<std::int64_t> pageTimeoutMs{180000};

// A code has 2 to 31 characters: "deu" and "chi_sim" pass, "Deu", "a" and "../x" do not. As
// neither a slash nor a dot can pass, a code cannot lead out of the model folder when it becomes
// part of a path.
const TextPattern& LanguageCode() {
    // \z, not $: a code with a trailing line feed must not pass and become part of a file name.
    static const TextPattern pattern("^[a-z][a-z0-9_]{1,30}\\z");
    return pattern;
}

// Keeps an unset variable (nullopt) apart from one set to an empty string. The value is copied
// because a later change of the environment may invalidate the pointer from getenv.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

fs::path OwnFolder() {
    std::error_code error;
    // On Linux this link names the running program's own file. If it cannot be read, the empty
    // path makes Candidates leave this place out.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// The overload with an error code turns a failed query, such as one into a folder without access,
// into false instead of an exception.
bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Copies a file through the atomic writer: concurrent copies of one model each write a work file of their
// own, and the target is either absent or complete, never a torn copy that later runs would keep.
void CopyAtomically(const fs::path& source, const fs::path& target) {
    FileInputStream input = FileInputStream::Open(source);
    WriteFileAtomically(target, [&](OutputStream& output) {
        std::vector<char> block(1 << 16);
        while (std::size_t n = input.Read(block.data(), block.size())) output.Write(block.data(), n);
    });
}

[[noreturn]] void NoLanguage() {
    throw PdfException(PdfError::Unknown, "Choose at least one language.");
}

void CheckLanguages(const std::vector<std::string>& languages) {
    if (languages.empty()) NoLanguage();
    for (const auto& code : languages)
        if (!TesseractOcr::IsLanguageCode(code)) NoLanguage();
}

// from_chars ignores the locale but takes neither surrounding blanks nor a plus sign, so both are
// removed first. "+96.5" gives 96.5; "++1" and "96.5x" give nothing. "nan" and "inf" would parse,
// hence the test for a finite value.
std::optional<double> ParseConfidence(std::string_view field) {
    std::string text = TrimWhiteSpace(field);
    std::string_view view = text;
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    if (view.empty() || view.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    // Mode 0600 leaves the page image readable and writable for its owner only.
    FileOutputStream output = FileOutputStream::CreateNew(path, 0600);
    output.Write(bytes.data(), bytes.size());
    output.Close();
}

}  // namespace

std::chrono::milliseconds TesseractOcr::PageTimeout() {
    return std::chrono::milliseconds(pageTimeoutMs.load());
}

void TesseractOcr::SetPageTimeout(std::chrono::milliseconds timeout) {
    pageTimeoutMs.store(timeout.count());
}

bool TesseractOcr::IsLanguageCode(std::string_view text) {
    return LanguageCode().Matches(text);
}

// Offers the places in order of precedence and ends as soon as visit returns true: the configured
// path, the variable, the program's own folder, then the PATH entries. Values are passed on
// unchecked, even blank ones, so visit has to judge them.
void TesseractOcr::Candidates(const std::optional<std::string>& configured,
                              const std::function<bool(const std::string&)>& visit) {
    if (configured && visit(*configured)) return;
    if (auto variable = Environment("VANTLE_TESSERACT"); variable && visit(*variable)) return;
    if (fs::path own = OwnFolder(); !own.empty() && visit((own / ExeName).string())) return;
    const std::string searchPath = Environment("PATH").value_or("");
    for (std::string_view entry : Split(searchPath, ':')) {
        // By POSIX an empty PATH entry means the current directory; here it is passed over.
        if (entry.empty()) continue;
        // Quotes around an entry are no part of the folder name. An entry of nothing but quotes
        // becomes empty, because substr would throw on npos; Locate then rejects it as blank.
        if (entry.front() == '"' || entry.back() == '"') {
            const auto first = entry.find_first_not_of('"');
            entry = first == std::string_view::npos
                        ? std::string_view()
                        : entry.substr(first, entry.find_last_not_of('"') - first + 1);
        }
        if (visit(std::string(entry))) return;
    }
}

std::optional<fs::path> TesseractOcr::Locate(const std::optional<std::string>& configured) {
    std::optional<fs::path> found;
    Candidates(configured, [&](const std::string& candidate) {
        if (IsBlank(candidate)) return false;
        fs::path path(candidate);
        // A candidate may name the program or the folder that holds it, so a configured file and a
        // PATH entry go through the same test.
        if (IsFolder(path)) path /= ExeName;
        if (!IsFile(path)) return false;
        // Another program's path is refused here, even if it was configured.
        if (ToLowerAscii(path.filename().string()) != ExeName) return false;
        std::error_code error;
        // Recognize starts the process in a different working directory, where a relative path
        // would no longer lead to the program.
        fs::path full = fs::absolute(path, error);
        found = (error ? path : full).lexically_normal();
        return true;
    });
    return found;
}

// The order matters, since PrepareModels copies from the first folder that has the file. For
// /usr/bin/tesseract the second relative candidate normalizes to /usr/share/tessdata, which is
// also the last fixed one, so the repeat is dropped below.
std::vector<fs::path> TesseractOcr::InstalledModelFolders(const fs::path& executable) {
    const fs::path d = executable.parent_path();
    std::vector<fs::path> candidates;
    if (auto prefix = Environment("TESSDATA_PREFIX")) candidates.emplace_back(*prefix);
    candidates.push_back(d / "tessdata");
    candidates.push_back(d / ".." / "share" / "tessdata");
    candidates.push_back(d / ".." / ".." / "share" / "tessdata");
    candidates.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    candidates.emplace_back("/usr/share/tessdata");

    std::vector<fs::path> folders;
    std::vector<std::string> seen;
    for (const auto& candidate : candidates) {
        // Also covers a TESSDATA_PREFIX that is set but empty.
        if (candidate.empty() || !IsFolder(candidate)) continue;
        std::error_code error;
        fs::path full = fs::absolute(candidate, error).lexically_normal();
        if (error) continue;
        std::string folded = ToLowerAscii(full.string());
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
        seen.push_back(std::move(folded));
        folders.push_back(std::move(full));
    }
    return folders;
}

std::vector<std::string> TesseractOcr::AvailableLanguages(const std::optional<fs::path>& executable,
                                                          const fs::path& modelFolder) {
    // Without an executable, the caller's own model folder is the only one listed.
    std::vector<fs::path> folders{modelFolder};
    if (executable) {
        auto installed = InstalledModelFolders(*executable);
        folders.insert(folders.end(), installed.begin(), installed.end());
    }
    std::vector<std::string> codes;
    for (const auto& folder : folders) {
        if (!IsFolder(folder)) continue;
        std::error_code error;
        // A folder that cannot be read, or fails halfway, ends its own listing without an
        // exception; the codes found so far stay.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path& file = it->path();
            if (file.extension() != ".traineddata") continue;
            std::string code = file.stem().string();
            // osd (orientation and script detection) and equ (equations) are Tesseract's helper
            // models. Both would pass as codes, so they are excluded by name.
            if (code == "osd" || code == "equ" || !IsLanguageCode(code)) continue;
            codes.push_back(std::move(code));
        }
    }
    // The same language often lies in several folders; sorting brings the repeats together for
    // unique.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

std::string TesseractOcr::AddLanguageFile(const fs::path& source, const fs::path& modelFolder) {
    const std::string code = source.stem().string();
    // The ending may have any case, the code may not: "deu.TRAINEDDATA" is accepted,
    // "Deu.traineddata" is refused.
    if (!ToLowerAscii(source.string()).ends_with(".traineddata") || !IsLanguageCode(code))
        throw PdfException(PdfError::InvalidFormat,
                           "Choose a Tesseract language file (for example deu.traineddata).");
    fs::create_directories(modelFolder);
    // The target is built from the code, not from the source's file name, so its ending is in
    // lower case, the one spelling that AvailableLanguages and PrepareModels look for.
    CopyAtomically(source, modelFolder / (code + ".traineddata"));
    return code;
}

void TesseractOcr::PrepareModels(const fs::path& executable, const fs::path& modelFolder,
                                 const std::vector<std::string>& languages) {
    // Codes are checked before any of them becomes a file name.
    CheckLanguages(languages);
    fs::create_directories(modelFolder);
    const auto installed = InstalledModelFolders(executable);
    std::vector<std::string> needed;
    for (const auto& code : languages) needed.push_back(code + ".traineddata");
    // Treated like a model because Recognize makes the model folder Tesseract's data folder, and
    // its PDF output looks for this font there.
    needed.emplace_back("pdf.ttf");
    for (const auto& name : needed) {
        const fs::path target = modelFolder / name;
        // A file already in place is kept without comparing it to the installed one, so a model
        // added by AddLanguageFile takes precedence. This also skips a code that is listed twice.
        if (IsFile(target)) continue;
        auto source = std::find_if(installed.begin(), installed.end(),
                                   [&](const fs::path& folder) { return IsFile(folder / name); });
        // Files copied before the missing one stay in the folder, and the next call goes on from
        // there.
        if (source == installed.end()) {
            if (name == "pdf.ttf")
                throw PdfException(PdfError::FileNotFound,
                                   "The Tesseract installation has no pdf.ttf (needed for searchable PDFs).");
            const std::string code = name.substr(0, name.size() - std::strlen(".traineddata"));
            throw PdfException(PdfError::FileNotFound, "The language \"" + code + "\" is not installed.");
        }
        CopyAtomically(*source / name, target);
    }
}

std::vector<std::uint8_t> TesseractOcr::ToPng(std::span<const std::uint8_t> bgra, std::int32_t width,
                                              std::int32_t height) {
    if (width <= 0 || height <= 0) throw ArgumentOutOfRangeException("width", "The picture has no pixels.");
    // Widened before the product: 50000 x 50000 is 2,500,000,000 and would overflow int32.
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto gray = PictureCodec::AllocatePixels(width, height, 1);
    // Pixels missing from a short buffer are transparent, which on the opaque gray bitmap is black.
    const std::size_t given = std::min(pixelCount, bgra.size() / 4);
    for (std::size_t i = 0; i < given; ++i) {
        const std::uint8_t* p = bgra.data() + i * 4;
        // The bytes are in the order blue, green, red, alpha, and alpha is not used. The weights
        // add up to 1000 and the 500 rounds to nearest: white gives (255000 + 500) / 1000 = 255,
        // pure red (76245 + 500) / 1000 = 76.
        gray[i] = static_cast<std::uint8_t>((p[2] * 299u + p[1] * 587u + p[0] * 114u + 500u) / 1000u);
    }
    std::fill(gray.get() + given, gray.get() + pixelCount, std::uint8_t{0});

    return PictureCodec::EncodeGrayPng(std::span<const std::uint8_t>(gray.get(), pixelCount), width, height);
}

OcrPageResult TesseractOcr::Recognize(const fs::path& executable, const fs::path& modelFolder,
                                      std::int32_t page, std::span<const std::uint8_t> png,
                                      const OcrOptions& options, std::stop_token stop) {
    // Checked here too, since the codes go into the command line whether or not PrepareModels ran
    // before.
    CheckLanguages(options.Languages);
    const std::string pageNumber = std::to_string(static_cast<std::int64_t>(page) + 1);

    // A private folder of its own for every run: no other user can pre-create it, look at the page image or
    // swap the outputs, and parallel runs never share files. The destructor removes it on every path.
    PrivateTempFolder work("vantle-ocr");
    const fs::path image = work / "page.png";
    // A base name, not a file: Tesseract appends .pdf, .txt and .tsv to it.
    const fs::path output = work / "out";
    if (stop.stop_requested()) throw OperationCanceledException();
    WriteBytes(image, png);

    std::string languages;
    for (const auto& code : options.Languages) languages += (languages.empty() ? "" : "+") + code;
    // textonly_pdf leaves the page image out of the PDF, so it holds just the text layer. The
    // three create switches yield all outputs from a single pass. OMP_THREAD_LIMIT keeps each
    // process to one thread, as the runner already works on several pages at once.
    ProcessOptions process{
        .arguments = {executable.string(), image.string(), output.string(), "--tessdata-dir",
                      modelFolder.string(), "-l", languages, "--dpi", std::to_string(options.Dpi), "--psm",
                      std::to_string(options.PageSegmentation), "-c", "textonly_pdf=1", "-c",
                      "tessedit_create_pdf=1", "-c", "tessedit_create_txt=1", "-c", "tessedit_create_tsv=1"},
        .workingDirectory = work.Path(),
        .environmentChanges = {{"OMP_THREAD_LIMIT", "1"}, {"TESSDATA_PREFIX", std::nullopt}},
        .timeout = PageTimeout(),
        .ownProcessGroup = true,
    };
    ProcessResult result;
    try {
        result = RunProcess(process, stop);
    } catch (const OperationCanceledException&) {
        // Passed on unchanged, because OcrRunPages::Take tells a stop from a failure by this type.
        throw;
    } catch (const IOException&) {
        throw PdfException(PdfError::Unknown, "Tesseract could not be started.");
    } catch (const std::system_error&) {
        throw PdfException(PdfError::Unknown, "Tesseract could not be started.");
    } catch (const UnauthorizedAccessException&) {
        throw PdfException(PdfError::Unknown, "Tesseract could not be started.");
    }
    // Comes before the check for success, so a page that ran out of time gets its own error
    // instead of the general one below.
    if (result.timedOut)
        throw PdfException(PdfError::TooLarge, "Recognizing page " + pageNumber + " took too long.");

    fs::path pdf = output;
    pdf += ".pdf";
    // The PDF is required even if the program reports success. The text and TSV files are
    // optional: without them the result keeps its default values.
    if (!result.Succeeded() || !IsFile(pdf)) {
        const std::string errors = TrimWhiteSpace(result.standardError);
        throw PdfException(PdfError::Unknown, "Tesseract could not read page " + pageNumber +
                                                  (errors.empty() ? "." : ": " + Last(errors)));
    }

    OcrPageResult pageResult;
    pageResult.Page = page;
    fs::path txt = output;
    txt += ".txt";
    if (IsFile(txt)) {
        std::string text = ReadAllBytes(txt);
        // Tesseract ends a page's text with a form feed, which would otherwise show up in the
        // joined text of the run.
        std::erase(text, '\f');
        pageResult.Text = TrimWhiteSpace(text);
    }
    fs::path tsv = output;
    tsv += ".tsv";
    if (IsFile(tsv)) {
        const std::string content = ReadAllBytes(tsv);
        std::vector<std::string> lines;
        for (std::string_view line : Split(content, '\n')) {
            if (line.ends_with('\r')) line.remove_suffix(1);
            lines.emplace_back(line);
        }
        // The line feed at the end of the file leaves one empty piece behind, which is no row.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::tie(pageResult.Words, pageResult.Confidence) = Confidence(lines);
    }
    // Has to be read before work goes out of scope and takes the files with it. The bytes then
    // move into a shared constant vector, so copies of the result do not copy the layer.
    const std::string layer = ReadAllBytes(pdf);
    pageResult.Layer = std::make_shared<const std::vector<std::uint8_t>>(layer.begin(), layer.end());
    return pageResult;
}

// Picks the last line that is not blank: "Warning\nError: x\n\n" gives "Error: x". If all lines
// are blank, the text comes back as it was.
std::string TesseractOcr::Last(std::string_view text) {
    std::string last;
    bool any = false;
    for (const auto& piece : Split(text, '\n')) {
        std::string trimmed = TrimWhiteSpace(piece);
        if (trimmed.empty()) continue;
        last = std::move(trimmed);
        any = true;
    }
    return any ? last : std::string(text);
}

// Row 0 is the TSV header. Of the 12 columns, the first is the level, where 5 marks a word, and
// the last two are confidence and text. Rows for larger units carry -1 as confidence. Words with
// 96 and 80 give 2 words and a mean of 88; no words give 0 instead of a division by zero.
std::pair<std::int32_t, double> TesseractOcr::Confidence(const std::vector<std::string>& lines) {
    std::int32_t words = 0;
    double sum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Split(lines[i], '\t');
        if (fields.size() < 12 || fields[0] != "5" || IsBlank(fields[11])) continue;
        const auto confidence = ParseConfidence(fields[10]);
        // A word whose confidence is unreadable or negative is left out of the count as well as
        // the sum, so it cannot pull the mean down.
        if (!confidence || *confidence < 0) continue;
        ++words;
        sum += *confidence;
    }
    return {words, words == 0 ? 0.0 : sum / words};
}

std::string ToString(const OcrOptions& options) {
    std::string languages;
    for (const auto& code : options.Languages) languages += (languages.empty() ? "" : ", ") + code;
    return "OcrOptions { Languages = [" + languages + "], Dpi = " + std::to_string(options.Dpi) +
           ", PageSegmentation = " + std::to_string(options.PageSegmentation) + " }";
}

// Shows the layer by its size, with 0 for a missing one, and the recognized text in full.
std::string ToString(const OcrPageResult& result) {
    return "OcrPageResult { Page = " + std::to_string(result.Page) +
           ", Layer = " + std::to_string(result.Layer ? result.Layer->size() : 0) +
           " bytes, Text = " + result.Text + ", Confidence = " + std::to_string(result.Confidence) +
           ", Words = " + std::to_string(result.Words) + " }";
}

}  // namespace vantle::pdfengine
