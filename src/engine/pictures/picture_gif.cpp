// GIF through giflib: the first frame only, placed on a transparent canvas of the logical screen's size (the
// frame's own size when the screen has none). Frames after the first are never read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

namespace {

struct Source {
    Bytes bytes;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

class GifReader {
public:
    explicit GifReader(Bytes bytes) : source_{bytes} {
        int error = 0;
        gif_ = DGifOpen(&source_, &ReadFromMemory, &error);
    }
    ~GifReader() {
        if (gif_ != nullptr) {
            int error = 0;
            DGifCloseFile(gif_, &error);
        }
    }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    GifFileType* Gif() const { return gif_; }

    // Reads records up to the first frame's descriptor, noting the transparent colour of a graphic control
    // extension on the way. False when the file ends or breaks before a frame.
    bool FirstFrame() {
        if (gif_ == nullptr) return false;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return false;
            if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif_) != GIF_ERROR;
            if (type == TERMINATE_RECORD_TYPE) return false;
            if (type != EXTENSION_RECORD_TYPE) continue;
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
            while (block != nullptr) {
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
                    transparent_ = (block[1] & 1) != 0 ? block[4] : -1;
                }
                code = 0;
                if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
            }
        }
    }

    int Transparent() const { return transparent_; }

    // The canvas: the logical screen, or the first frame when the screen is empty.
    std::pair<std::int64_t, std::int64_t> Canvas() const {
        if (gif_->SWidth > 0 && gif_->SHeight > 0) return {gif_->SWidth, gif_->SHeight};
        return {gif_->Image.Left + gif_->Image.Width, gif_->Image.Top + gif_->Image.Height};
    }

private:
    Source source_;
    GifFileType* gif_ = nullptr;
    int transparent_ = -1;
};

}  // namespace

std::optional<PictureSize> GifSize(Bytes bytes) {
    GifReader reader(bytes);
    if (!reader.FirstFrame()) return std::nullopt;
    const auto [width, height] = reader.Canvas();
    return PictureSize{PictureFormat::Gif, width, height};
}

void GifDecode(Bytes bytes, Picture& picture) {
    GifReader reader(bytes);
    if (!reader.FirstFrame()) Unreadable();
    GifFileType* gif = reader.Gif();
    const auto [width, height] = reader.Canvas();
    if (width != picture.Width || height != picture.Height) Unreadable();
    const ColorMapObject* colors = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (colors == nullptr) Unreadable();
    std::memset(picture.Bgra.get(), 0, picture.Stride() * static_cast<std::size_t>(picture.Height));

    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0) return;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every
    // 2nd from 1.
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(frame.Height));
    if (frame.Interlace) {
        static constexpr int starts[] = {0, 4, 2, 1};
        static constexpr int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = starts[pass]; row < frame.Height; row += steps[pass]) rows.push_back(row);
    } else {
        for (int row = 0; row < frame.Height; ++row) rows.push_back(row);
    }
    for (const int row : rows) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Unreadable();
        const std::int64_t y = static_cast<std::int64_t>(frame.Top) + row;
        if (y < 0 || y >= picture.Height) continue;
        std::uint8_t* out = picture.Bgra.get() + picture.Stride() * static_cast<std::size_t>(y);
        for (int column = 0; column < frame.Width; ++column) {
            const std::int64_t x = static_cast<std::int64_t>(frame.Left) + column;
            if (x < 0 || x >= picture.Width) continue;
            const int index = line[static_cast<std::size_t>(column)];
            if (index == reader.Transparent() || index >= colors->ColorCount) continue;
            const GifColorType& color = colors->Colors[index];
            std::uint8_t* pixel = out + x * 4;
            pixel[0] = color.Blue;
            pixel[1] = color.Green;
            pixel[2] = color.Red;
            pixel[3] = 255;
        }
    }
}

}  // namespace vantle::pdfengine::pictures
