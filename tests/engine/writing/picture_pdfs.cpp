/*
 * Builds PDFs that draw given pictures and reads back, through the pdfimages tool, which images a
 * PDF holds. AddPicture writes its object into the shared builder at once and returns the object
 * number, while AddPage only queues placements that refer to such numbers. Build then turns the
 * queue into page objects and adds the page tree, metadata and catalog around them. It clears
 * neither queue nor builder, so a second call would add another catalog and page tree to the same
 * objects.
 */
#include "engine/writing/picture_pdfs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantle::pdfengine::testing {

// Samples run row by row with the components of a pixel side by side and no row padding. Component
// c climbs c + 1 per pixel and 2 per row: x 3, y 1, c 1, seed 1 gives 6 + 2 + 37 = 45.
std::string PictureSamples(int width, int height, int components, int seed) {
    std::string data;
    // The cast on the first factor makes the whole product std::size_t, so it cannot overflow int.
    data.reserve(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                data.push_back(static_cast<char>((x * (c + 1) + y * 2 + seed * 37) % 256));
    return data;
}

int PicturePdf::AddPicture(int width, int height, const std::string& colorSpace, const std::string& data,
                           const std::string& extra) {
    // colorSpace and extra are pasted in as PDF syntax, so a name needs its slash, as in
    // /DeviceRGB.
    return builder_.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                  std::to_string(height) + " /ColorSpace " + colorSpace +
                                  " /BitsPerComponent 8 " + extra,
                              data);
}

void PicturePdf::AddPage(const std::vector<Placement>& placements, const std::string& pageEntries) {
    pages_.emplace_back(placements, pageEntries);
}

std::string PicturePdf::Build() {
    // Both numbers are reserved up front because each page names the tree as its parent before the
    // list of kids is complete; Set fills in the bodies later.
    const int catalog = builder_.Reserve();
    const int tree = builder_.Reserve();
    std::string kids;
    for (const auto& [placements, entries] : pages_) {
        std::ostringstream content;
        std::string xobjects;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const auto& p = placements[i];
            // An image fills the unit square, so the matrix scales it to the box and moves it: the
            // defaults give "200 0 0 200 72 72 cm". q and Q keep that matrix from also applying to
            // the next picture.
            content << "q " << p.Width << " 0 0 " << p.Height << " " << p.X << " " << p.Y << " cm /Im" << i
                    << " Do Q\n";
            // The name comes from the position on the page, not from the picture, so one picture
            // placed twice becomes /Im0 and /Im1 pointing at the same object.
            xobjects += "/Im" + std::to_string(i) + " " + std::to_string(p.Picture) + " 0 R ";
        }
        const int stream = builder_.AddStream("", content.str());
        // The default box gives way to one in the caller's entries, as a dictionary must not hold
        // the same key twice.
        const std::string box =
            entries.find("/MediaBox") == std::string::npos ? "/MediaBox [0 0 612 792] " : "";
        const int page = builder_.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R " + box +
                                      entries + " /Resources << /XObject << " + xobjects +
                                      ">> >> /Contents " + std::to_string(stream) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    builder_.Set(tree,
                 "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
    const std::string xmp =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Picture Author</dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const int metadata = builder_.AddStream("/Type /Metadata /Subtype /XML", xmp);
    const int info = builder_.Add("<< /Title (Pictures) /Author (Picture Author) >>");
    builder_.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R /Metadata " +
                              std::to_string(metadata) + " 0 R >>");
    return builder_.Build(catalog, "/Info " + std::to_string(info) + " 0 R");
}

std::vector<ListedImage> ListImages(const std::string& path, const std::string& password) {
    std::vector<std::string> arguments{"pdfimages", "-list"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(path);
    const ToolResult result = RunTool(arguments);
    // EXPECT is used because ASSERT needs a function that returns void; after a failure the output
    // is still parsed.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<ListedImage> images;
    std::istringstream lines(result.output);
    std::string line;
    int index = 0;
    while (std::getline(lines, line)) {
        if (index++ < 2) continue;  // the heading and its rule
        std::istringstream fields(line);
        ListedImage image;
        int number = 0;
        std::string color, interpolate;
        int components = 0, bits = 0, generation = 0;
        // The unused columns are read only to reach the later ones, and a line that does not yield
        // all fourteen values is dropped without a failure.
        if (fields >> image.Page >> number >> image.Type >> image.Width >> image.Height >> color >>
            components >> bits >> image.Encoding >> interpolate >> image.Object >> generation >> image.XPpi >>
            image.YPpi)
            images.push_back(image);
    }
    return images;
}

}  // namespace vantle::pdfengine::testing
