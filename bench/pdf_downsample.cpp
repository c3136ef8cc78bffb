// links: folvary_engine
// Downsampling a 50-page scanned document: one 1700 x 2200 colour JPEG a page (US Letter at 200 dpi), taken
// down to 100 dpi at quality 40, as the strongest compression level does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "engine/writing/qpdf_jobs.h"

namespace {

using namespace vantle::pdfengine;

// Sets the number of pages built and also the number of replaced pictures the benchmark insists
// on.
constexpr int kPages = 50;
constexpr int kWidth = 1700;
constexpr int kHeight = 2200;

// Paper-like grey with text-like dark strokes and some noise, so the JPEG is as busy as a scan.
std::string ScanJpeg() {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // A fixed seed and well-defined unsigned wrap-around give the same noise, and so the same
    // picture, in every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Rows form bands of 18, and only the first 12 rows of every second band carry ink.
            // Within a band, one 7-pixel block in five stays blank, shifted from band to band: at
            // y = 5 the gap is x = 0 to 6 and ink covers 7 to 34, while at y = 36 the first gap is
            // x = 21 to 27.
            const bool ink = (y / 18) % 2 == 0 && (x / 7 + y / 18) % 5 != 0 && y % 18 < 12;
            // The top four bits of the seed add 0 to 15, giving 40 to 55 for ink and 235 to 250
            // for paper. Even after subtracting 6 the channels stay within a byte, so no clamping
            // is needed.
            const int value = (ink ? 40 : 235) + static_cast<int>(seed >> 28);
            std::uint8_t* p = bgra.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
            p[0] = static_cast<std::uint8_t>(value - 6), p[1] = static_cast<std::uint8_t>(value - 2);
            p[2] = static_cast<std::uint8_t>(value), p[3] = 255;
        }
    }
    const auto jpeg = PictureCodec::EncodeJpeg(bgra, kWidth, kHeight, 85);
    return {jpeg.begin(), jpeg.end()};
}

// Writes the PDF by hand: the object bodies are collected first, then numbered and joined while
// their byte offsets are noted for the cross-reference table. The JPEG is encoded once, but each
// page gets its own image object with a full copy of it.
std::string ScannedPdf() {
    const std::string jpeg = ScanJpeg();
    // Entry i becomes object i + 1. The second entry is a placeholder for the page tree, which can
    // be filled in only when all page numbers are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    // An image is drawn into a unit square, so this matrix stretches it over the whole 612 x 792
    // point page. That is 8.5 inches across, and 1700 / 8.5 gives the 200 dpi.
    const std::string draw = "q 612 0 0 792 0 0 cm /Im0 Do Q";
    std::string kids;
    for (int page = 0; page < kPages; ++page) {
        // Taken before the three pushes, so the image is first + 1 and the content first + 2: the
        // first page uses objects 3, 4 and 5, the last one 150, 151 and 152.
        const std::size_t first = objects.size() + 1;  // page, image, content
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 " +
            std::to_string(first + 1) + " 0 R >> >> /Contents " + std::to_string(first + 2) + " 0 R >>");
        objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                          std::to_string(kHeight) +
                          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                          std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
        objects.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw +
                          "\nendstream");
        kids += std::to_string(first) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset must be noted before the object is appended, as it has to point at the
        // object's number. The first is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // Each cross-reference entry must be exactly 20 bytes, which is why a space stands before
        // the line break.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The picture pass of compression: decide and encode the pictures, then write them into the file's streams.
void BM_Downsample50ScannedPages(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-downsample-" + std::to_string(::getpid()) + ".pdf");
    const auto output = std::filesystem::path(path).replace_extension(".out.pdf");
    {
        // The inner scope closes the stream, so the whole file is on disk before it is opened
        // below.
        std::ofstream out(path, std::ios::binary);
        out << ScannedPdf();
    }
    for (auto _ : state) {
        // Opening is kept out of the timing. It is repeated each iteration because the document is
        // disposed of inside the loop.
        state.PauseTiming();
        auto document = PdfDocument::Open(path);
        state.ResumeTiming();
        document->DownsampleImages(100, 40);
        // The replacements are taken out before Dispose(), since the rewrite below works from the
        // file and this list, not from the open document.
        const auto pictures = document->TakePictureReplacements();
        document->Dispose();
        std::int32_t replaced = 0;
        QpdfJobs::ReplacePictures(path, output, pictures, replaced);
        // A pass that left pictures out would look faster than it is, so any other count turns the
        // run into an error. SkipWithError does not leave the loop itself, hence the break, after
        // which the files are still removed.
        if (replaced != kPages) {
            state.SkipWithError("expected every page's picture to be written");
            break;
        }
    }
    std::filesystem::remove(path);
    std::filesystem::remove(output);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Downsample50ScannedPages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
