/*
 * Turns feed text into plain records, and version text into normalized numbers. ReadUpdateFeed
 * walks the parsed document from the root down, handing the readers a value together with its
 * path, so a value of the wrong type ends the whole read with a JsonException that names the
 * place. Contents are not judged here: a release with an unusable version string or an empty
 * address is still returned. TryParseVersion works apart from that and reports bad text as nullopt
 * instead of throwing.
 */
#include "core/updates/update_feed.h"

#include <charconv>
#include <limits>

#include "common/json.h"

namespace vantle {

namespace {

// Gives null both for a missing name and for a JSON null, which is how callers leave a field's
// default in place. The pointer refers into object and must not outlive it.
const Json* Member(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The path grows as the readers nest, for example "$.releases[0].notes.en".
[[noreturn]] void WrongType(const std::string& where, const char* expected) {
    throw JsonException("The JSON value at " + where + " is not " + expected + ".");
}

std::string ReadString(const Json& value, const std::string& where) {
    if (!value.is_string()) WrongType(where, "a string");
    return value.get<std::string>();
}

std::int64_t ReadInteger(const Json& value, const std::string& where, std::int64_t min, std::int64_t max) {
    std::int64_t number = 0;
    if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            WrongType(where, "a number in range");
        number = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else {
        WrongType(where, "an integer");
    }
    if (number < min || number > max) WrongType(where, "a number in range");
    return number;
}

const Json& ReadObject(const Json& value, const std::string& where) {
    if (!value.is_object()) WrongType(where, "an object");
    return value;
}

// A null text keeps its key with an empty string, unlike a null entry under "files", which is
// dropped.
std::map<std::string, std::string> ReadTextMap(const Json& value, const std::string& where) {
    std::map<std::string, std::string> map;
    for (const auto& [key, item] : ReadObject(value, where).items())
        map[key] = item.is_null() ? std::string() : ReadString(item, where + "." + key);
    return map;
}

UpdateFile ReadFile(const Json& value, const std::string& where) {
    ReadObject(value, where);
    UpdateFile file;
    if (auto* v = Member(value, "url")) file.Url = ReadString(*v, where + ".url");
    if (auto* v = Member(value, "sha256")) file.Sha256 = ReadString(*v, where + ".sha256");
    if (auto* v = Member(value, "size"))
        file.Size = ReadInteger(*v, where + ".size", std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max());
    return file;
}

UpdateRelease ReadRelease(const Json& value, const std::string& where) {
    ReadObject(value, where);
    UpdateRelease release;
    if (auto* v = Member(value, "version")) release.Version = ReadString(*v, where + ".version");
    if (auto* v = Member(value, "date")) release.Date = ReadString(*v, where + ".date");
    if (auto* v = Member(value, "mandatory")) {
        if (!v->is_boolean()) WrongType(where + ".mandatory", "a boolean");
        release.Mandatory = v->get<bool>();
    }
    if (auto* v = Member(value, "notes")) release.Notes = ReadTextMap(*v, where + ".notes");
    if (auto* v = Member(value, "files")) {
        // A null entry names no package; it is left out rather than read as an empty one.
        for (const auto& [key, item] : ReadObject(*v, where + ".files").items())
            if (!item.is_null()) release.Files[key] = ReadFile(item, where + ".files." + key);
    }
    return release;
}

// Digits are checked first because from_chars would accept a leading minus. The conversion still
// guards the range: 2147483648 does not fit an int and fails.
bool ParsePart(std::string_view text, int& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

UpdateFeed ReadUpdateFeed(std::string_view json) {
    Json root = ParseJson(json);
    UpdateFeed feed;
    if (root.is_null()) return feed;
    ReadObject(root, "$");
    // Passing the int limits keeps the cast from losing anything: 2147483648 is refused as out of
    // range.
    if (auto* v = Member(root, "schema"))
        feed.Schema = static_cast<int>(
            ReadInteger(*v, "$.schema", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (auto* v = Member(root, "product")) feed.Product = ReadString(*v, "$.product");
    if (auto* v = Member(root, "stores")) feed.Stores = ReadTextMap(*v, "$.stores");
    if (auto* v = Member(root, "releases")) {
        if (!v->is_array()) WrongType("$.releases", "an array");
        // Null entries advance the index too, so the path matches the position in the document: in
        // [null, {}] the second entry is $.releases[1].
        std::size_t index = 0;
        for (const auto& item : *v) {
            std::string where = "$.releases[" + std::to_string(index++) + "]";
            if (!item.is_null()) feed.Releases.push_back(ReadRelease(item, where));
        }
    }
    return feed;
}

std::optional<ProductVersion> TryParseVersion(std::string_view text) {
    int parts[4] = {-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        auto dot = text.find('.');
        // The count test comes first so that a fifth part is refused before parts[4] is touched.
        // "1." fails as well, since the text left after the dot is empty.
        if (count == 4 || !ParsePart(text.substr(0, dot), parts[count])) return std::nullopt;
        ++count;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2) return std::nullopt;
    return NormalizeVersion(ProductVersion{parts[0], parts[1], parts[2], parts[3]});
}

ProductVersion NormalizeVersion(const ProductVersion& version) {
    return ProductVersion{version.Major, version.Minor < 0 ? 0 : version.Minor,
                          version.Build < 0 ? 0 : version.Build, -1};
}

}  // namespace vantle
