// Arbitrary bytes as a picture made into PDF pages, with and without paper: the result is a PDF or a
// PdfException, never a crash or a hang. Pictures whose header claims more than a few million pixels are
// left out here: the creator would rightly try to decode them, which only costs the fuzzer memory and time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "common/byte_stream.h"
#include "engine/creation/pdf_creator.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"

using namespace vantle::pdfengine;

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* folder = ::getenv("TMPDIR");
        return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
               "/folvary-fuzz-picture-" + std::to_string(::getpid());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto header = PictureCodec::ReadSize(std::span(data, size));
    if (header && header->Pixels() > 4000000) return 0;
    {
        std::ofstream file(ScratchFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const double paper : {0.0, 595.0}) {
        try {
            vantle::StringOutputStream out;
            PdfCreator::FromImages(ImagesPdfRequest{{ScratchFile()}, paper, paper * 1.41, 20}, out);
        } catch (const PdfException&) {
        }
    }
    return 0;
}
