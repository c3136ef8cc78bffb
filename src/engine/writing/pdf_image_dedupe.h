// Finds pictures stored more than once in a PDF (identical data and dictionary) through qpdf's JSON form of
// the file, and writes the JSON update that points every reference to a copy at the first one. The dump is
// read as a stream, one object of its object map at a time, so a large file never sits in memory as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>

namespace vantle::pdfengine {

class PdfImageDedupe {
public:
    using Json = nlohmann::ordered_json;
    // Reference of a duplicate -> reference of the copy that remains.
    using ReplacementMap = std::map<std::string, std::string, std::less<>>;

    static constexpr std::int64_t MaxJsonBytes = 268435456;
    static constexpr int MaxPasses = 4;
    static constexpr int MaxDepth = 1024;

    struct Prepared {
        std::optional<std::filesystem::path> UpdatePath;  // none: nothing to change
        std::int32_t Duplicates = 0;
    };

    // Dumps the PDF into workFolder with qpdf and writes workFolder/"update.json" when duplicates exist.
    static Prepared Prepare(const std::filesystem::path& path, const std::filesystem::path& workFolder,
                            std::stop_token token);

    // Upper-case hexadecimal SHA-256 of the file's bytes.
    static std::string Fingerprint(const std::filesystem::path& dataFile);
    // Text that equals for equal elements once references go through the map; a top-level "/Length" is left
    // out.
    static std::string Canonical(const Json& element, const ReplacementMap& map);
    static bool Refers(const Json& element, const ReplacementMap& map);
    static Json Rewrite(const Json& element, const ReplacementMap& map);

    // Reads a dump: header gets element 0 of "qpdf", entry gets each member of the object map (element 1) in
    // order. A dump without that structure, malformed JSON or nesting deeper than MaxDepth throws
    // InvalidDataException.
    static void ReadDump(std::istream& input, const std::function<void(Json&&)>& header,
                         const std::function<void(const std::string& key, Json&& value)>& entry);

    // The duplicate map of pictures given in dump order as (reference, fingerprint, dictionary); pictures
    // whose data is unknown (fingerprint "empty") never merge.
    struct Picture {
        std::string Reference;
        std::string Fingerprint;
        Json Dictionary;
    };
    static ReplacementMap Group(const std::vector<Picture>& pictures, std::stop_token token);

private:
    static void Append(const Json& element, const ReplacementMap& map, bool topLevel, std::string& out);
};

}  // namespace vantle::pdfengine
