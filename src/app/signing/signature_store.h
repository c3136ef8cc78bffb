// Keeps the reader's saved hand signatures in "signatures.json" in one folder (the data folder's "pdf"). The
// store holds no list: each Load reads the file again and each save writes the whole list it is given.
//
// The file is one compact line of JSON: an array of at most Max objects with the members "id", "kind",
// "strokes", "width", "height", "text", "image" (Base64) and "color", in that order, each left out when it
// holds its default; everything outside ASCII is written as \u escapes. It is read strictly (no comments, no
// trailing commas, no quoted numbers, "color" a 32-bit unsigned integer, "image" valid Base64); any such
// fault makes the whole file unreadable, which Load reports as an empty list.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/signing/hand_signature.h"

namespace vantle::pdfvantle {

class SignatureStore {
public:
    static constexpr int Max = 10;
    static constexpr const char* FileName = "signatures.json";
    static constexpr const char* BrokenFileName = "signatures.json.broken";
    // The largest file read: ten pictures of the dialog's 10 MiB limit in Base64, with room for their other
    // members. A larger file is no file this program wrote and reads as unreadable.
    static constexpr std::uint64_t MaxFileBytes = Max * (((10485760ull + 2) / 3) * 4 + 1048576ull);

    // Keeps the folder; touches nothing on disk.
    explicit SignatureStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The store folder of a product data folder: data, "pdf".
    static std::filesystem::path FolderIn(const std::filesystem::path& dataFolder);

    std::filesystem::path FilePath() const { return folder_ / FileName; }

    // The saved signatures, in file order; an empty list when the file is missing, unreadable or malformed
    // (it is left as it is).
    std::vector<HandSignature> Load() const;

    // Writes the first Max signatures, replacing the file atomically. The list is copied before the call
    // returns. Saves write in the order they were asked for, so an older list never replaces a newer one. A
    // file that does not read (damaged, malformed, too large) is first moved aside to
    // "signatures.json.broken" rather than lost. Fails with the IOException or UnauthorizedAccessException
    // that stopped it; the previous file is then unchanged.
    QCoro::Task<void> SaveAsync(const std::vector<HandSignature>& signatures) const;

    // The file's text for a list (all of it: the caller trims it to Max).
    static std::string ToJson(const std::vector<HandSignature>& signatures);
    // Reads the file's text; an empty list for the literal null. Throws JsonException for anything else that
    // is not a list of signatures.
    static std::vector<HandSignature> FromJson(std::string_view text);

private:
    std::filesystem::path folder_;
};

}  // namespace vantle::pdfvantle
