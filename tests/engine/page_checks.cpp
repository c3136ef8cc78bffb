#include "engine/page_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/engine_fixtures.h"

namespace vantle::pdfengine::testing {

void SaveTo(PdfDocument& document, const std::filesystem::path& path, bool incremental) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    document.Save(out, false, incremental);
    out.close();
    if (!out) throw std::runtime_error("could not write " + path.string());
}

QpdfView::QpdfView(const std::filesystem::path& path) {
    const std::string text = vantle::testing::RunToolChecked({"qpdf", "--json", path.string()});
    const Json json = Json::parse(text);
    objects_ = json.at("qpdf").at(1);
    catalog_ = Resolve(objects_.at("trailer").at("value").at("/Root"));
    for (const Json& page : json.at("pages")) {
        Json value = objects_.at("obj:" + page.at("object").get<std::string>()).at("value");
        // Fill in what the page inherits from its tree.
        Json parent = value.contains("/Parent") ? Resolve(value.at("/Parent")) : Json();
        for (int depth = 0; parent.is_object() && depth < 32; ++depth) {
            for (const char* key : {"/MediaBox", "/Rotate"}) {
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
        const std::string key = "obj:" + value.get<std::string>();
        if (objects_.contains(key)) return objects_.at(key).at("value");
    }
    return value;
}

int QpdfView::Rotate(int index) const {
    const Json& page = Page(index);
    return page.contains("/Rotate") ? Resolve(page.at("/Rotate")).get<int>() : 0;
}

std::vector<double> QpdfView::MediaBox(int index) const {
    std::vector<double> box;
    for (const Json& number : Resolve(Page(index).at("/MediaBox")))
        box.push_back(Resolve(number).get<double>());
    return box;
}

std::string PageText(const std::filesystem::path& path, int pageNumber) {
    const std::string page = std::to_string(pageNumber);
    const std::string text =
        vantle::testing::RunToolChecked({"pdftotext", "-f", page, "-l", page, path.string(), "-"});
    std::string collapsed;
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
        const std::size_t open = line.find("<word ");
        const std::size_t textAt = line.find('>', open);
        const std::size_t close = line.find("</word>");
        if (open == std::string::npos || textAt == std::string::npos || close == std::string::npos) continue;
        words.push_back({line.substr(textAt + 1, close - textAt - 1), attribute(line, "xMin"),
                         attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax")});
    }
    return words;
}

BboxWord FindWord(const std::vector<BboxWord>& words, const std::string& text) {
    for (const BboxWord& word : words) {
        if (word.Text == text) return word;
    }
    ADD_FAILURE() << "no word " << text;
    return {};
}

InfoBoxes PdfinfoBoxes(const std::filesystem::path& path, int pageNumber) {
    const std::string page = std::to_string(pageNumber);
    const std::string text =
        vantle::testing::RunToolChecked({"pdfinfo", "-box", "-f", page, "-l", page, path.string()});
    InfoBoxes boxes;
    std::istringstream in(text);
    std::string line;
    const auto readBox = [](const std::string& rest) {
        std::istringstream numbers(rest);
        PdfRect box;
        numbers >> box.Left >> box.Bottom >> box.Right >> box.Top;
        return box;
    };
    const std::string prefix = "Page";
    while (std::getline(in, line)) {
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

int ChangedOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                   int channels, double perPoint, const std::vector<PdfRect>& skipped, double pageHeight) {
    if (a.size() != b.size()) return -1;
    const int height = static_cast<int>(a.size() / channels / width);
    // Inside the range the 3 x 3 neighbourhood in q spans, with the tolerance.
    const auto close = [&](const std::vector<std::uint8_t>& p, int x, int y,
                           const std::vector<std::uint8_t>& q) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * channels;
        for (int c = 0; c < 3; ++c) {
            int low = 255, high = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const int v = q[(static_cast<std::size_t>(ny) * width + nx) * channels + c];
                    low = std::min(low, v), high = std::max(high, v);
                }
            if (p[at + c] < low - 48 || p[at + c] > high + 48) return false;
        }
        return true;
    };
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = (x + 0.5) / perPoint, py = pageHeight - (y + 0.5) / perPoint;
            if (std::any_of(skipped.begin(), skipped.end(), [&](const PdfRect& r) {
                    return px >= r.Left - 2 && px <= r.Right + 2 && py >= r.Bottom - 2 && py <= r.Top + 2;
                }))
                continue;
            if (!close(a, x, y, b) || !close(b, x, y, a)) ++changed;
        }
    }
    return changed;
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
    const Ppm before = render(a, "changes-before"), after = render(b, "changes-after");
    if (before.Width != after.Width || before.Height != after.Height) return -1;
    const InfoBoxes boxes = PdfinfoBoxes(a, pageNumber);
    const double perPoint = before.Width / (boxes.Media.Right - boxes.Media.Left);
    return ChangedOutside(before.Rgb, after.Rgb, before.Width, 3, perPoint, skipped, boxes.Media.Top);
}

}  // namespace vantle::pdfengine::testing
