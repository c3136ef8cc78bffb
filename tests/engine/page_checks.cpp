/*
 * Gives tests an independent look at PDFs by running qpdf and poppler's command line tools and
 * parsing their output into page boxes, words, text, objects and pixels. Positions from poppler
 * count down from the top left of the page as shown, and ShownPage turns them into PDF
 * coordinates, which count up from the bottom. ChooseRedactionWord joins these readers to find a
 * word to redact and a second word that must survive. The pixel comparisons then count what
 * changed between two renderings outside given areas, with -1 standing for renderings that cannot
 * be compared.
 */
#include "engine/page_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

void SaveTo(PdfDocument& document, const std::filesystem::path& path, bool incremental) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    document.Save(out, false, incremental);
    // Closing flushes the buffer, and a write error may appear only then. The stream is therefore
    // tested after close and not before.
    out.close();
    if (!out) throw std::runtime_error("could not write " + path.string());
}

QpdfView::QpdfView(const std::filesystem::path& path) {
    const std::string text = vantle::testing::RunToolChecked({"qpdf", "--json", path.string()});
    const Json json = Json::parse(text);
    // qpdf's "qpdf" entry is an array whose second element maps "obj:12 0 R" and "trailer" to
    // their contents. It must be stored before the next line, because Resolve looks references up
    // in it.
    objects_ = json.at("qpdf").at(1);
    catalog_ = Resolve(objects_.at("trailer").at("value").at("/Root"));
    for (const Json& page : json.at("pages")) {
        // A copy, so that filling in inherited entries leaves objects_ as qpdf reported it.
        Json value = objects_.at("obj:" + page.at("object").get<std::string>()).at("value");
        // Fill in what the page inherits from its tree.
        Json parent = value.contains("/Parent") ? Resolve(value.at("/Parent")) : Json();
        // The depth limit ends the walk in a file whose /Parent entries form a loop.
        for (int depth = 0; parent.is_object() && depth < 32; ++depth) {
            for (const char* key : {"/MediaBox", "/Rotate"}) {
                // Walking upwards and filling only gaps lets the nearest ancestor win, as PDF
                // inheritance requires, and a value on the page itself beats them all.
                if (!value.contains(key) && parent.contains(key)) value[key] = parent.at(key);
            }
            parent = parent.contains("/Parent") ? Resolve(parent.at("/Parent")) : Json();
        }
        pages_.push_back(std::move(value));
    }
}

Json QpdfView::Resolve(const Json& value) const {
    // References are written "12 0 R"; qpdf's strings and names never end that way.
    if (value.is_string() && value.get<std::string>().ends_with(" R") && !value.get<std::string>().empty() &&
        std::isdigit(static_cast<unsigned char>(value.get<std::string>().front()))) {
        // Follows one step: "12 0 R" is looked up as "obj:12 0 R". A reference to an absent object
        // comes back unchanged, and so does a value that is no reference. The target must have a
        // "value" entry; streams do not, so a reference to one throws.
        const std::string key = "obj:" + value.get<std::string>();
        if (objects_.contains(key)) return objects_.at(key).at("value");
    }
    return value;
}

int QpdfView::Rotate(int index) const {
    // A page without /Rotate, after inheritance, counts as unrotated. The number is returned as
    // stored and may be negative or above 270.
    const Json& page = Page(index);
    return page.contains("/Rotate") ? Resolve(page.at("/Rotate")).get<int>() : 0;
}

std::vector<double> QpdfView::MediaBox(int index) const {
    std::vector<double> box;
    // The array and each number in it are resolved separately, since a PDF may store either as an
    // indirect object.
    for (const Json& number : Resolve(Page(index).at("/MediaBox")))
        box.push_back(Resolve(number).get<double>());
    return box;
}

Json QpdfJson(const std::filesystem::path& path, const std::optional<std::string>& password) {
    std::vector<std::string> arguments{"qpdf", "--json"};
    if (password) arguments.push_back("--password=" + *password);
    arguments.push_back(path.string());
    const ToolResult result = RunTool(arguments);
    // The warnings (exit code 3) follow the JSON.
    const std::size_t end = result.output.rfind("\n}");
    if ((result.exitCode != 0 && result.exitCode != 3) || end == std::string::npos) {
        ADD_FAILURE() << "qpdf --json " << path << ": " << result.output.substr(0, 2000);
        // Reports the failure but returns the usual outline with nothing in it, so that callers
        // can still read "pages" and the second "qpdf" element without an exception hiding the
        // first error.
        return Json::object(
            {{"pages", Json::array()}, {"qpdf", Json::array({Json::object(), Json::object()})}});
    }
    return Json::parse(result.output.substr(0, end + 2));
}

std::string PageText(const std::filesystem::path& path, int pageNumber) {
    const std::string page = std::to_string(pageNumber);
    const std::string text =
        vantle::testing::RunToolChecked({"pdftotext", "-f", page, "-l", page, path.string(), "-"});
    std::string collapsed;
    // Joins the words with single blanks, so that comparisons do not depend on where pdftotext
    // breaks lines or how it spaces columns.
    for (const std::string& word : Words(text)) collapsed += (collapsed.empty() ? "" : " ") + word;
    return collapsed;
}

std::vector<BboxWord> BboxWords(const std::filesystem::path& path, int pageNumber, bool cropBox) {
    const std::string page = std::to_string(pageNumber);
    std::vector<std::string> arguments{"pdftotext", "-bbox", "-f", page, "-l", page};
    if (cropBox) arguments.push_back("-cropbox");
    arguments.insert(arguments.end(), {path.string(), "-"});
    const std::string html = vantle::testing::RunToolChecked(arguments);
    // Lines of the form <word xMin="72.000000" yMin="..." xMax="..." yMax="...">text</word>
    const auto attribute = [](const std::string& line, const std::string& name) {
        const std::size_t at = line.find(name + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + name.size() + 2));
    };
    std::vector<BboxWord> words;
    std::istringstream in(html);
    std::string line;
    while (std::getline(in, line)) {
        // The three searches may run even if the first one fails, since searching from npos simply
        // finds nothing; the test after them drops such lines. Characters that pdftotext escaped
        // stay escaped in the word's text.
        const std::size_t open = line.find("<word ");
        const std::size_t textAt = line.find('>', open);
        const std::size_t close = line.find("</word>");
        if (open == std::string::npos || textAt == std::string::npos || close == std::string::npos) continue;
        words.push_back({line.substr(textAt + 1, close - textAt - 1), attribute(line, "xMin"),
                         attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax")});
    }
    return words;
}

// Returns the first match in reading order. If there is none, it records a failure and hands back
// an empty word, so the caller continues with default values.
BboxWord FindWord(const std::vector<BboxWord>& words, const std::string& text) {
    for (const BboxWord& word : words) {
        if (word.Text == text) return word;
    }
    ADD_FAILURE() << "no word " << text;
    return {};
}

namespace {

// The arguments that open an encrypted file in poppler's tools.
std::vector<std::string> PopplerPassword(const std::optional<std::string>& password) {
    // An empty list for no password lets callers append the result without a condition. The value
    // is passed as poppler's user password.
    if (!password) return {};
    return {"-upw", *password};
}

InfoBoxes ReadPdfinfoBoxes(const std::filesystem::path& path, int pageNumber,
                           const std::optional<std::string>& password) {
    const std::string page = std::to_string(pageNumber);
    std::vector<std::string> arguments{"pdfinfo", "-box", "-f", page, "-l", page};
    for (const std::string& argument : PopplerPassword(password)) arguments.push_back(argument);
    arguments.push_back(path.string());
    const std::string text = vantle::testing::RunToolChecked(arguments);
    InfoBoxes boxes;
    std::istringstream in(text);
    std::string line;
    const auto readBox = [](const std::string& rest) {
        std::istringstream numbers(rest);
        PdfRect box;
        // pdfinfo prints the corners as left, bottom, right, top, and the fields are read in that
        // order.
        numbers >> box.Left >> box.Bottom >> box.Right >> box.Top;
        return box;
    };
    const std::string prefix = "Page";
    while (std::getline(in, line)) {
        // Lines for a single page look like "Page    1 MediaBox: 0.00 0.00 612.00 792.00". Others
        // such as "Pages:" also pass this test but match none of the endings below and are
        // ignored.
        if (line.rfind(prefix, 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string head = line.substr(0, colon);
        const std::string rest = line.substr(colon + 1);
        if (head.ends_with("MediaBox")) boxes.Media = readBox(rest);
        if (head.ends_with("CropBox")) boxes.Crop = readBox(rest);
        if (head.ends_with("rot")) boxes.Rotate = std::stoi(rest);
    }
    return boxes;
}

}  // namespace

InfoBoxes PdfinfoBoxes(const std::filesystem::path& path, int pageNumber) {
    return ReadPdfinfoBoxes(path, pageNumber, std::nullopt);
}

std::pair<double, double> ShownPage::ToPage(double x, double y) const {
    // Takes a point from the top left of the shown page and undoes the rotation. With a box of 0 0
    // 612 792 and Rotate 90, the shown corner (0, 0) is the page's bottom left (0, 0), and the
    // shown corner (792, 0) is its top left (0, 792). Rotate must already be 0, 90, 180 or 270;
    // another value is treated as unrotated.
    switch (Rotate) {
        case 90:
            return {Box.Left + y, Box.Bottom + x};
        case 180:
            return {Box.Right - x, Box.Bottom + y};
        case 270:
            return {Box.Right - y, Box.Top - x};
        default:
            return {Box.Left + x, Box.Top - y};
    }
}

PdfRect ShownPage::ToPage(double xMin, double yMin, double xMax, double yMax) const {
    const auto [x0, y0] = ToPage(xMin, yMin);
    const auto [x1, y1] = ToPage(xMax, yMax);
    // Turning the page changes which corner is lower or further left. Even without rotation the
    // smaller shown y is the higher one on the page, so the corners are sorted again.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

ShownPage ShownPageOf(const std::filesystem::path& path, int pageNumber,
                      const std::optional<std::string>& password) {
    const InfoBoxes boxes = ReadPdfinfoBoxes(path, pageNumber, password);
    // Brings the rotation into 0 to 359, because the remainder of a negative number is negative in
    // C++: -90 becomes 270. The crop box is used to match the words of BboxLines, which asks
    // pdftotext for crop box positions.
    return {boxes.Crop, (boxes.Rotate % 360 + 360) % 360};
}

std::vector<std::vector<BboxWord>> BboxLines(const std::filesystem::path& path, int pageNumber,
                                             const std::optional<std::string>& password) {
    const std::string page = std::to_string(pageNumber);
    std::vector<std::string> arguments{"pdftotext", "-bbox-layout", "-cropbox", "-f", page, "-l", page};
    for (const std::string& argument : PopplerPassword(password)) arguments.push_back(argument);
    arguments.insert(arguments.end(), {path.string(), "-"});
    const std::string html = vantle::testing::RunToolChecked(arguments);
    const auto attribute = [](const std::string& line, const std::string& name) {
        const std::size_t at = line.find(name + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + name.size() + 2));
    };
    std::vector<std::vector<BboxWord>> lines;
    std::istringstream in(html);
    std::string line;
    while (std::getline(in, line)) {
        // An opening line tag starts a new group, and the words that follow go into it until the
        // next one. A line without words leaves an empty group.
        if (line.find("<line ") != std::string::npos) {
            lines.emplace_back();
            continue;
        }
        const std::size_t open = line.find("<word ");
        const std::size_t textAt = line.find('>', open);
        const std::size_t close = line.find("</word>");
        // Besides incomplete word lines this skips words that come before the first line tag,
        // since back() must not be called on an empty list.
        if (open == std::string::npos || textAt == std::string::npos || close == std::string::npos ||
            lines.empty())
            continue;
        lines.back().push_back({line.substr(textAt + 1, close - textAt - 1), attribute(line, "xMin"),
                                attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax")});
    }
    return lines;
}

std::string PopplerText(const std::filesystem::path& path, const std::optional<std::string>& password,
                        int first, int last) {
    std::vector<std::string> arguments{"pdftotext", "-f", std::to_string(first)};
    // A last page of 0 or less sets no end, so the text runs to the end of the document.
    if (last > 0) arguments.insert(arguments.end(), {"-l", std::to_string(last)});
    for (const std::string& argument : PopplerPassword(password)) arguments.push_back(argument);
    arguments.insert(arguments.end(), {path.string(), "-"});
    return vantle::testing::RunToolChecked(arguments);
}

namespace {

std::string Lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::size_t Occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    // Moves on by one character, so overlapping matches count, and so do matches inside longer
    // words: "form" is found twice in "form reform". A count of 1 therefore means that the letters
    // occur nowhere else, not even within another word.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

// The word without the punctuation around it, when what is left is 4 letters or more.
std::optional<std::string> LettersOf(const std::string& word) {
    // Bytes from 0x80 up are neither punctuation nor letters here, so a word with a letter outside
    // ASCII is refused below. "(Word)," gives "Word", while "don't" is refused for the apostrophe
    // inside it.
    const auto punctuation = [](unsigned char c) { return c < 0x80 && std::ispunct(c); };
    std::size_t first = 0, last = word.size();
    while (first < last && punctuation(static_cast<unsigned char>(word[first]))) ++first;
    while (last > first && punctuation(static_cast<unsigned char>(word[last - 1]))) --last;
    const std::string letters = word.substr(first, last - first);
    if (letters.size() < 4 || !std::all_of(letters.begin(), letters.end(),
                                           [](unsigned char c) { return c < 0x80 && std::isalpha(c); }))
        return std::nullopt;
    return letters;
}

// The numbers of the streams that draw: the page's content streams and form XObjects (not object streams,
// fonts, pictures or metadata), as qpdf reads the file.
std::set<int> DrawingStreams(const std::filesystem::path& path, const std::optional<std::string>& password,
                             int pageIndex) {
    // Uses the tolerant reader, so a file for which qpdf merely prints warnings can still be
    // examined.
    const Json json = QpdfJson(path, password);
    std::set<int> streams;
    // atoi stops at the first character that is not a digit, which turns "12 0 R" into 12.
    const auto number = [](const std::string& reference) { return std::atoi(reference.c_str()); };
    const Json& pages = json.at("pages");
    // A page index past the end adds no content streams; the forms below are still collected.
    if (pageIndex < static_cast<int>(pages.size()))
        for (const Json& content : pages.at(static_cast<std::size_t>(pageIndex)).at("contents"))
            streams.insert(number(content.get<std::string>()));
    for (const auto& [id, object] : json.at("qpdf").at(1).items()) {
        if (!id.starts_with("obj:") || !object.contains("stream")) continue;
        // Forms are taken from the whole file, not just those the page draws, so the set can be
        // larger than what the page uses.
        if (object.at("stream").at("dict").value("/Subtype", "") == "/Form")
            streams.insert(number(id.substr(4)));
    }
    return streams;
}

}  // namespace

std::optional<RedactionWord> ChooseRedactionWord(const std::filesystem::path& path,
                                                 const std::optional<std::string>& password) {
    // The function works on the first page throughout: number 1 for poppler's tools and index 0
    // for the engine and for DrawingStreams.
    const ShownPage shown = ShownPageOf(path, 1, password);
    const std::string document = Lower(PopplerText(path, password));
    const std::string page = Lower(PopplerText(path, password, 1, 1));
    const RawPdfText raw(vantle::testing::ReadFile(path), password);
    const std::set<int> drawing = DrawingStreams(path, password, 0);
    // Found, and only in streams that draw; "whole file" is every byte, which holds whatever a stream
    // stored without compression holds.
    const auto onlyInContent = [&](const std::string& word) {
        const std::vector<std::string> where = raw.Where(word);
        // The emptiness test is needed because all_of is true for an empty list, and a word that
        // was not found must not pass. For a label such as "object 12, stream", skipping the 7
        // characters of "object " leaves the number 12 to look up.
        return !where.empty() && std::all_of(where.begin(), where.end(), [&](const std::string& label) {
            if (label == "whole file") return true;
            const std::size_t stream = label.find(", stream");
            return label.starts_with("object ") && stream != std::string::npos &&
                   drawing.contains(std::atoi(label.c_str() + 7));
        });
    };

    std::optional<RedactionWord> best;
    // Starts below the lowest possible score, so a word that meets none of the wishes is still
    // chosen when there is nothing better.
    int bestScore = -1;
    for (const auto& line : BboxLines(path, 1, password)) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const BboxWord& word = line[i];
            const std::optional<std::string> letters = LettersOf(word.Text);
            if (!letters) continue;
            RedactionWord candidate;
            candidate.Text = *letters;
            const PdfRect box = shown.ToPage(word.XMin, word.YMin, word.XMax, word.YMax);
            // Half a point is added on each side, so the area covers the whole box of the word in
            // spite of rounding.
            candidate.Area = {box.Left - 0.5, box.Bottom - 0.5, box.Right + 0.5, box.Top + 0.5};
            // Needs a neighbour on both sides, so that damage to the text before or after the
            // removed word could be noticed.
            candidate.MidLine = i > 0 && i + 1 < line.size();
            candidate.Unique = Occurrences(document, Lower(*letters)) == 1;
            candidate.OnlyInContent = onlyInContent(*letters);
            const bool onceOnPage = Occurrences(page, Lower(*letters)) == 1;
            // The weights 8, 4, 2 and 1 rank the wishes strictly: standing in mid-line outweighs
            // the other three together, which reach 7. A higher wish is thus not traded for
            // several lower ones.
            const int score = (candidate.MidLine ? 8 : 0) + (candidate.Unique ? 4 : 0) +
                              (onceOnPage ? 2 : 0) + (candidate.OnlyInContent ? 1 : 0);
            // Only a higher score replaces the choice, so the first of several equal words is kept
            // and the result is the same on each run.
            if (score > bestScore) best = std::move(candidate), bestScore = score;
        }
    }
    // Happens when no word on the page has a run of at least 4 plain letters.
    if (!best) return std::nullopt;

    // A word of a text object that lies well away from the area.
    const PdfRect& area = best->Area;
    for (const PdfContentObject& object : PdfDocument::Open(path, password)->GetContentObjects(0)) {
        // Skips objects that are not text and those that overlap the area widened by 2 points on
        // each side. With an area ending at 200, an object in the same row qualifies from a left
        // edge of 202.
        if (object.Kind != "text" || (object.Left < area.Right + 2 && object.Right > area.Left - 2 &&
                                      object.Bottom < area.Top + 2 && object.Top > area.Bottom - 2))
            continue;
        for (const std::string& word : Words(object.Text)) {
            const std::optional<std::string> letters = LettersOf(word);
            // Neither word may contain the other, regardless of letter case. Otherwise a later
            // search for the removed word could hit the kept one, or the kept word could vanish
            // with the removed one.
            if (letters && Lower(*letters).find(Lower(best->Text)) == std::string::npos &&
                Lower(best->Text).find(Lower(*letters)) == std::string::npos && onlyInContent(*letters)) {
                best->Kept = *letters;
                return best;
            }
        }
    }
    // Reached when no suitable second word exists; the choice is still returned, with Kept left as
    // it was.
    return best;
}

int ChangedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                  int channels, const RenderComparison& how, const std::vector<PdfRect>& skipped) {
    // -1 cannot be mistaken for a count, so a test expecting 0 changes fails instead of passing on
    // renderings of different size.
    if (a.size() != b.size() || width <= 0) return -1;
    const int height = static_cast<int>(a.size() / channels / width);
    // Inside the range the neighbourhood in q spans (the pixel itself at reach 0), with the tolerance.
    const auto close = [&](const std::vector<std::uint8_t>& p, int x, int y,
                           const std::vector<std::uint8_t>& q) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * channels;
        // Compares the first three channels, so there must be at least three; a fourth is ignored.
        for (int c = 0; c < 3; ++c) {
            // The cheap test comes first: equal or nearly equal values need no look at the
            // neighbours, which matters because this runs for each pixel in both directions.
            if (std::abs(p[at + c] - q[at + c]) <= how.Tolerance) continue;
            int low = 255, high = 0;
            // The neighbourhood is cut off at the picture's edges. If the values in it run from
            // 100 to 180 and the tolerance is 8, values from 92 to 188 are accepted. This forgives
            // edges that moved slightly.
            for (int ny = std::max(0, y - how.Reach); ny <= std::min(height - 1, y + how.Reach); ++ny)
                for (int nx = std::max(0, x - how.Reach); nx <= std::min(width - 1, x + how.Reach); ++nx) {
                    const int v = q[(static_cast<std::size_t>(ny) * width + nx) * channels + c];
                    low = std::min(low, v), high = std::max(high, v);
                }
            if (p[at + c] < low - how.Tolerance || p[at + c] > high + how.Tolerance) return false;
        }
        return true;
    };
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both directions are needed. If b lost a thin black line, its white pixel still lies
            // between the black and white of a's neighbourhood, but a's black pixel lies outside
            // b's, which is white throughout.
            if (close(a, x, y, b) && close(b, x, y, a)) continue;
            // Takes the centre of the pixel and scales it to points: on a page 612 points wide
            // rendered at 1224 pixels, column 0 lies at 0.25. ToPage then turns it into the
            // coordinates in which the skipped areas are given.
            const auto [px, py] =
                how.Page.ToPage((x + 0.5) * how.Page.Width() / width, (y + 0.5) * how.Page.Height() / height);
            if (std::none_of(skipped.begin(), skipped.end(), [&](const PdfRect& r) {
                    return px >= r.Left - how.Margin && px <= r.Right + how.Margin &&
                           py >= r.Bottom - how.Margin && py <= r.Top + how.Margin;
                }))
                ++changed;
        }
    }
    return changed;
}

int ChangedOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                   int channels, double perPoint, const std::vector<PdfRect>& skipped, double pageHeight) {
    RenderComparison how;
    // Describes an unrotated page with its origin at 0, 0: 1224 pixels at 2 pixels per point make
    // it 612 wide. Tolerance, reach and margin keep their defaults.
    how.Page.Box = {0, 0, width / perPoint, pageHeight};
    return ChangedPixels(a, b, width, channels, how, skipped);
}

int RenderedChangesOutside(const std::filesystem::path& a, const std::filesystem::path& b, int pageNumber,
                           int dpi, const std::vector<PdfRect>& skipped, const std::filesystem::path& folder,
                           const std::optional<std::string>& password) {
    const auto render = [&](const std::filesystem::path& file, const std::string& stem) {
        std::vector<std::string> arguments{"pdftoppm",
                                           "-r",
                                           std::to_string(dpi),
                                           "-f",
                                           std::to_string(pageNumber),
                                           "-l",
                                           std::to_string(pageNumber),
                                           "-singlefile"};
        if (password) arguments.insert(arguments.end(), {"-upw", *password});
        arguments.insert(arguments.end(), {file.string(), (folder / stem).string()});
        vantle::testing::RunToolChecked(arguments);
        return ReadPpm(folder / (stem + ".ppm"));
    };
    // The two names must differ because both pictures go into the same folder. They are left
    // there, and a later call with that folder overwrites them.
    const Ppm before = render(a, "changes-before"), after = render(b, "changes-after");
    if (before.Width != after.Width || before.Height != after.Height) return -1;
    const InfoBoxes boxes = PdfinfoBoxes(a, pageNumber);
    // Pixels per point, taken from the rendering itself and not from dpi, so rounding of the
    // picture's width is included. A page 612 points wide at 150 dpi is 1275 pixels, which gives
    // about 2.08.
    const double perPoint = before.Width / (boxes.Media.Right - boxes.Media.Left);
    return ChangedOutside(before.Rgb, after.Rgb, before.Width, 3, perPoint, skipped, boxes.Media.Top);
}

}  // namespace vantle::pdfengine::testing
