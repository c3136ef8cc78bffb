/*
 * Finds image streams with equal data and equal dictionaries and writes a qpdf JSON update that
 * points references to a duplicate at the copy that is kept. Prepare lets qpdf dump the document
 * as JSON with the stream data in separate files, then reads that dump twice. The first reading
 * collects the pictures, Group turns them into a map from duplicate to kept reference, and the
 * second writes out the objects that need that map. Both readings go through a SAX reader that
 * builds one object at a time and hands it to a callback, so the whole dump is not held in memory.
 */
#include "engine/writing/pdf_image_dedupe.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "common/errors.h"
#include "common/json.h"
#include "common/sha256.h"
#include "engine/pdf_exception.h"
#include "engine/writing/qpdf_jobs.h"

namespace vantle::pdfengine {

namespace {

using Json = PdfImageDedupe::Json;

// Accepts "12 0 R" and refuses "12 0", "/R" or "12 0 R x". The whole text has to match, so a
// string that merely contains a reference does not count.
bool IsReference(std::string_view text) {
    // digits, space, digits, space, "R"
    std::size_t at = 0;
    // Moves past a run of digits and reports whether there was at least one, so an empty number
    // fails.
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    // The bounds test comes before the read, and "at" moves past the separator only once both
    // earlier tests have passed.
    if (!digits() || at >= text.size() || text[at++] != ' ') return false;
    if (!digits() || at >= text.size() || text[at++] != ' ') return false;
    return at + 1 == text.size() && text[at] == 'R';
}

// Builds one JSON value from SAX events.
class ValueBuilder {
public:
    // With no container open the scalar is the whole value. Otherwise it goes into the innermost
    // open container, under the last key seen if that is an object; a repeated key overwrites the
    // earlier member.
    void Scalar(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
        } else if (stack_.back()->is_object()) {
            (*stack_.back())[key_] = std::move(value);
        } else {
            stack_.back()->push_back(std::move(value));
        }
    }
    void Open(Json container) {
        if (stack_.empty()) {
            root_ = std::move(container);
            stack_.push_back(&root_);
        } else if (stack_.back()->is_object()) {
            // Only the newest child of each open container is held by pointer, and nothing is added to a
            // container while one of its children is open, so the pointers stay valid.
            Json& child = (*stack_.back())[key_];
            child = std::move(container);
            stack_.push_back(&child);
        } else {
            stack_.back()->push_back(std::move(container));
            // The pointer is taken after the insertion, because push_back may move the array's
            // elements.
            stack_.push_back(&stack_.back()->back());
        }
    }
    void Close() {
        stack_.pop_back();
        if (stack_.empty()) done_ = true;
    }
    void Key(std::string key) { key_ = std::move(key); }
    bool Done() const { return done_; }
    // Hands the finished value over and leaves the builder ready for the next one, since a new
    // root is assigned on the next event. Call it only when every opened container has been
    // closed.
    Json Take() {
        done_ = false;
        return std::move(root_);
    }

private:
    Json root_;
    std::vector<Json*> stack_;
    std::string key_;
    bool done_ = false;
};

// Walks the dump: root object -> "qpdf" -> [header, object map]; everything else is passed over without
// being kept.
class DumpReader : public nlohmann::json_sax<Json> {
public:
    DumpReader(const std::function<void(Json&&)>& header,
               const std::function<void(const std::string&, Json&&)>& entry)
        : header_(header), entry_(entry) {}

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(value); }
    bool number_unsigned(number_unsigned_t value) override { return Value(value); }
    bool number_float(number_float_t value, const string_t&) override { return Value(value); }
    bool string(string_t& value) override { return Value(std::move(value)); }
    bool binary(binary_t&) override { return Value(nullptr); }

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    // While a value is being captured its keys belong to the builder. Outside a capture, only root
    // member names and object map keys matter, and entryKey_ stays unchanged until the entry it
    // names is delivered.
    bool key(string_t& key) override {
        if (capturing_) {
            builder_.Key(key);
        } else if (depth_ == 1) {
            rootKey_ = key;
        } else if (depth_ == 3 && inMap_) {
            entryKey_ = key;
        }
        return true;
    }

    // Records the failure instead of throwing; returning false stops the parser, and Finish raises
    // the error afterwards.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& failure) override {
        error_ =
            "The object dump is not valid JSON at byte " + std::to_string(position) + ": " + failure.what();
        return false;
    }

    // Call once parsing has ended. The recorded error is tested first, because a parse that
    // stopped early may also have missed the map and would otherwise give the less exact message.
    void Finish() const {
        if (!error_.empty()) throw InvalidDataException(error_);
        if (!sawMap_) throw InvalidDataException("The object dump has no object map.");
    }

private:
    enum class Slot { None, Header, Entry };

    // Where a value starting at the current depth belongs.
    Slot SlotHere() const {
        if (depth_ == 2 && inQpdf_ && qpdfIndex_ == 0) return Slot::Header;
        if (depth_ == 3 && inMap_) return Slot::Entry;
        return Slot::None;
    }

    void Deliver(Slot slot) {
        if (slot == Slot::Header)
            header_(builder_.Take());
        else
            entry_(entryKey_, builder_.Take());
    }

    // Counts finished elements of the "qpdf" array. It has to run after depth_ is back at the
    // array's level: when the header closes, depth_ drops from 3 to 2 and the index goes from 0 to
    // 1, which makes the next element the object map.
    void AfterValueAtDepth2() {
        if (depth_ == 2 && inQpdf_) ++qpdfIndex_;
    }

    // A scalar outside a capture can itself be a header or an entry, so it passes through the
    // builder and is delivered at once. A scalar in the object map's place ends the parse with an
    // error.
    bool Value(Json value) {
        if (capturing_) {
            builder_.Scalar(std::move(value));
            return true;
        }
        const Slot slot = SlotHere();
        if (slot != Slot::None) {
            builder_.Scalar(std::move(value));
            Deliver(slot);
        } else if (depth_ == 2 && inQpdf_ && qpdfIndex_ == 1) {
            error_ = "The object map of the dump is not an object.";
            return false;
        }
        AfterValueAtDepth2();
        return true;
    }

    bool Open(bool object) {
        // Containers that are captured or passed over count as well, so the limit holds for the
        // whole dump and also bounds the recursion of Append, Refers and Rewrite over the values
        // delivered.
        if (++depth_ > PdfImageDedupe::MaxDepth) {
            error_ = "The object dump is nested too deeply.";
            return false;
        }
        if (capturing_) {
            builder_.Open(object ? Json::object() : Json::array());
            return true;
        }
        const int parent = depth_ - 1;
        if (parent == 0) {
            if (!object) {
                error_ = "The object dump is not a JSON object.";
                return false;
            }
        } else if (parent == 1 && rootKey_ == "qpdf") {
            if (object) {
                error_ = "The dump's \"qpdf\" member is not an array.";
                return false;
            }
            inQpdf_ = true;
            sawQpdf_ = true;
        } else if (parent == 2 && inQpdf_ && qpdfIndex_ == 1) {
            if (!object) {
                error_ = "The object map of the dump is not an object.";
                return false;
            }
            inMap_ = true;
            sawMap_ = true;
        } else {
            // SlotHere wants the depth at which the value starts, but depth_ already includes the
            // new container. For an entry that is an object, depth_ is 4 here and must read 3
            // during the test.
            --depth_;
            const Slot slot = SlotHere();
            ++depth_;
            if (slot != Slot::None) {
                capturing_ = true;
                captureDepth_ = depth_;
                captureSlot_ = slot;
                builder_.Open(object ? Json::object() : Json::array());
            }
        }
        return true;
    }

    bool Close() {
        if (capturing_) {
            builder_.Close();
            // Back at the depth where the capture began, the value is complete. The builder has to
            // be closed before delivery, and the index may advance only after depth_ has dropped.
            if (depth_ == captureDepth_) {
                capturing_ = false;
                Deliver(captureSlot_);
                --depth_;
                AfterValueAtDepth2();
                return true;
            }
            --depth_;
            return true;
        }
        // No capture is running here, so a container closing at depth 3 inside the map is the map
        // itself, and one closing at depth 2 is the "qpdf" array.
        if (depth_ == 3 && inMap_) inMap_ = false;
        if (depth_ == 2 && inQpdf_) inQpdf_ = false;
        --depth_;
        AfterValueAtDepth2();
        return true;
    }

    // Both callbacks are held by reference and must outlive the reader.
    const std::function<void(Json&&)>& header_;
    const std::function<void(const std::string&, Json&&)>& entry_;
    ValueBuilder builder_;
    int depth_ = 0;
    std::string rootKey_;
    std::string entryKey_;
    bool inQpdf_ = false;
    bool sawQpdf_ = false;
    int qpdfIndex_ = 0;
    bool inMap_ = false;
    bool sawMap_ = false;
    bool capturing_ = false;
    int captureDepth_ = 0;
    Slot captureSlot_ = Slot::None;
    std::string error_;
};

void ReadDumpFile(const std::filesystem::path& path, const std::function<void(Json&&)>& header,
                  const std::function<void(const std::string&, Json&&)>& entry) {
    std::ifstream input(path, std::ios::binary);
    if (!input) throw IOException("The object dump could not be read.");
    PdfImageDedupe::ReadDump(input, header, entry);
}

}  // namespace

// The callbacks run while the parse is still going on, so entries may already have been delivered
// when a later syntax error makes this throw. An exception from a callback also ends the reading.
void PdfImageDedupe::ReadDump(std::istream& input, const std::function<void(Json&&)>& header,
                              const std::function<void(const std::string& key, Json&& value)>& entry) {
    DumpReader reader(header, entry);
    // The "true" asks for strict parsing, which makes text after the root value an error. The
    // result can be ignored because each handler that returns false records its error first, and
    // Finish throws it.
    Json::sax_parse(input, &reader, nlohmann::detail::input_format_t::json, true, false);
    reader.Finish();
}

// Hashes the file in blocks of 64 KiB, so its size does not matter for memory, and returns the
// digest in upper-case hex.
std::string PdfImageDedupe::Fingerprint(const std::filesystem::path& dataFile) {
    std::ifstream input(dataFile, std::ios::binary);
    if (!input) throw IOException("A stream data file could not be read.");
    Sha256Hasher hasher;
    std::vector<char> block(1 << 16);
    while (input) {
        input.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and sets the fail state, yet gcount still gives the
        // bytes it got: 70000 bytes arrive as 65536 and then 4464.
        hasher.Update(block.data(), static_cast<std::size_t>(input.gcount()));
    }
    std::string hex = hasher.FinishHex();
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
    return hex;
}

// Writes a text made for comparing, not for parsing. Members are sorted by name so that their
// order in the dump has no effect: {"/Width":10,"/Length":5,"/Height":20} becomes
// {/Height:20,/Width:10,} at the top level.
void PdfImageDedupe::Append(const Json& element, const ReplacementMap& map, bool topLevel, std::string& out) {
    if (element.is_object()) {
        std::vector<std::pair<const std::string*, const Json*>> members;
        for (auto it = element.begin(); it != element.end(); ++it) {
            // Only the picture's own /Length is dropped, since the fingerprint already compares
            // the data; a /Length in a nested dictionary still counts.
            if (topLevel && it.key() == "/Length") continue;
            members.emplace_back(&it.key(), &it.value());
        }
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return *a.first < *b.first; });
        out += '{';
        for (const auto& [name, value] : members) {
            out += *name;
            out += ':';
            Append(*value, map, false, out);
            out += ',';
        }
        out += '}';
    } else if (element.is_array()) {
        out += '[';
        for (const Json& item : element) {
            Append(item, map, false, out);
            out += ',';
        }
        out += ']';
    } else if (element.is_string()) {
        const auto& text = element.get_ref<const std::string&>();
        // A reference to a known duplicate is written as its kept copy, so two dictionaries that
        // differ only in such references come out equal.
        auto found = map.find(text);
        out += '"';
        out += found != map.end() ? found->second : text;
        out += '"';
    } else {
        out += element.dump();
    }
}

std::string PdfImageDedupe::Canonical(const Json& element, const ReplacementMap& map) {
    std::string out;
    Append(element, map, true, out);
    return out;
}

// Tells whether any value at any depth is a reference that the map replaces; member names are not
// looked at. Prepare uses it to leave untouched objects out of the update.
bool PdfImageDedupe::Refers(const Json& element, const ReplacementMap& map) {
    if (element.is_object() || element.is_array()) {
        for (const Json& item : element)
            if (Refers(item, map)) return true;
        return false;
    }
    if (!element.is_string()) return false;
    const auto& text = element.get_ref<const std::string&>();
    return IsReference(text) && map.contains(text);
}

// Returns a copy in which strings found in the map are replaced. Member names and all other values
// stay as they are.
PdfImageDedupe::Json PdfImageDedupe::Rewrite(const Json& element, const ReplacementMap& map) {
    if (element.is_object()) {
        Json result = Json::object();
        for (auto it = element.begin(); it != element.end(); ++it)
            result[it.key()] = Rewrite(it.value(), map);
        return result;
    }
    if (element.is_array()) {
        Json result = Json::array();
        for (const Json& item : element) result.push_back(Rewrite(item, map));
        return result;
    }
    if (element.is_string()) {
        auto found = map.find(element.get_ref<const std::string&>());
        if (found != map.end()) return found->second;
    }
    return element;
}

// Repeats because merging one pair can make another pair equal. Say "5 0 R" and "6 0 R" differ
// only in their masks "7 0 R" and "8 0 R", which are equal: the first pass maps "8 0 R" to "7 0
// R", the second then maps "6 0 R" to "5 0 R", and the third changes nothing.
PdfImageDedupe::ReplacementMap PdfImageDedupe::Group(const std::vector<Picture>& pictures,
                                                     std::stop_token token) {
    ReplacementMap map;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        if (token.stop_requested()) throw OperationCanceledException();
        // Keys are made against the map as it stood when the pass began.
        std::vector<std::pair<const Picture*, std::string>> keyed;
        for (const Picture& picture : pictures) {
            // Data that could not be read proves nothing about equality.
            if (picture.Fingerprint == "empty" || map.contains(picture.Reference)) continue;
            keyed.emplace_back(&picture, picture.Fingerprint + "|" + Canonical(picture.Dictionary, map));
        }
        // Points at references inside "pictures", which must not change meanwhile. The earliest
        // picture in the list with a given key is the one kept.
        std::unordered_map<std::string, const std::string*> first;
        int changes = 0;
        for (const auto& [picture, key] : keyed) {
            auto [at, inserted] = first.emplace(key, &picture->Reference);
            if (inserted) continue;
            map.emplace(picture->Reference, *at->second);
            ++changes;
        }
        // Without a change the next pass would build the same keys again. Stopping at MaxPasses
        // instead merely leaves some duplicates unmerged.
        if (changes == 0) break;
    }
    return map;
}

// An empty result means there is nothing to apply: the dump is too large, there are fewer than two
// pictures, or no two match. Otherwise the result holds the path of the update and the number of
// duplicates.
PdfImageDedupe::Prepared PdfImageDedupe::Prepare(const std::filesystem::path& path,
                                                 const std::filesystem::path& workFolder,
                                                 std::stop_token token) {
    std::filesystem::create_directories(workFolder);
    const auto dump = workFolder / "objects.json";
    const QpdfResult result = QpdfJobs::RunJob([&](QPDFJob::Config& config) {
        config.inputFile(path.string());
        config.jsonOutput("2");
        // Stream data goes into files of its own, which the dump names under "datafile"; this
        // keeps the JSON small and lets Fingerprint read the data in blocks.
        config.jsonStreamData("file");
        config.jsonStreamPrefix((workFolder / "s").string());
        config.outputFile(dump.string());
    });
    // Exit code 3 is qpdf's "succeeded with warnings", so a slightly damaged document is still
    // processed.
    if ((result.ExitCode != 0 && result.ExitCode != 3) || !std::filesystem::exists(dump))
        throw PdfException(PdfError::Unknown,
                           result.Log.empty() ? "The document could not be read." : result.Log);
    if (static_cast<std::int64_t>(std::filesystem::file_size(dump)) > MaxJsonBytes) return {};
    if (token.stop_requested()) throw OperationCanceledException();

    // First reading: the pictures alone.
    std::vector<Picture> pictures;
    ReadDumpFile(
        dump, [](Json&&) {},
        [&](const std::string& key, Json&& value) {
            // Object keys look like "obj:12 0 R"; cutting the four-character prefix leaves the
            // text by which other objects refer to it. The trailer has no such prefix and is
            // passed over.
            if (key.size() < 4 || key.compare(0, 4, "obj:") != 0) return;
            const Json* stream = FindJsonMember(value, "stream");
            const Json* dict = stream != nullptr ? FindJsonMember(*stream, "dict") : nullptr;
            if (dict == nullptr || !dict->is_object()) return;
            const Json* subtype = FindJsonMember(*dict, "/Subtype");
            if (subtype == nullptr || !subtype->is_string() || *subtype != "/Image") return;
            // Stays in place when there is no data file, and Group then skips the picture. It
            // cannot be mistaken for a hex digest.
            std::string fingerprint = "empty";
            const Json* dataFile = FindJsonMember(*stream, "datafile");
            if (dataFile != nullptr && dataFile->is_string()) {
                const std::filesystem::path file(dataFile->get<std::string>());
                if (std::filesystem::is_regular_file(file)) fingerprint = Fingerprint(file);
            }
            pictures.push_back({key.substr(4), std::move(fingerprint), *dict});
        });
    if (pictures.size() < 2) return {};
    const ReplacementMap map = Group(pictures, token);
    if (map.empty()) return {};
    pictures.clear();

    // Second reading: every object that refers to a duplicate, rewritten; the duplicates themselves are left
    // out, so the rewrite drops them.
    const auto updatePath = workFolder / "update.json";
    std::ofstream update(updatePath, std::ios::binary | std::ios::trunc);
    if (!update) throw IOException("The update could not be written.");
    bool firstEntry = true;
    // The header precedes the object map in the dump, so this opening text is written before any
    // entry. ReadDump throws if no map follows.
    ReadDumpFile(
        dump, [&](Json&& header) { update << "{\"qpdf\":[" << header.dump() << ",{"; },
        [&](const std::string& key, Json&& value) {
            if (key.size() < 4 || key.compare(0, 4, "obj:") != 0 || map.contains(key.substr(4))) return;
            Json rewritten;
            if (const Json* plain = FindJsonMember(value, "value"); plain != nullptr && Refers(*plain, map)) {
                rewritten = Json::object();
                rewritten["value"] = Rewrite(*plain, map);
            } else if (const Json* stream = FindJsonMember(value, "stream"); stream != nullptr) {
                // For a stream only the dictionary is written. A qpdf JSON update that gives no
                // data for a stream leaves its existing data in place.
                const Json* dict = FindJsonMember(*stream, "dict");
                if (dict == nullptr || !dict->is_object() || !Refers(*dict, map)) return;
                rewritten = Json::object();
                rewritten["stream"] = Json::object();
                rewritten["stream"]["dict"] = Rewrite(*dict, map);
            } else {
                return;
            }
            // The comma is written only once an entry is certain to follow, so skipped objects
            // leave no stray separators.
            if (!firstEntry) update << ',';
            firstEntry = false;
            update << Json(key).dump() << ':' << rewritten.dump();
        });
    update << "}]}";
    // Forces buffered text out first, so that a full disk, for example, shows in the test below
    // rather than after the path has been returned.
    update.flush();
    if (!update) throw IOException("The update could not be written.");
    return {updatePath, static_cast<std::int32_t>(map.size())};
}

}  // namespace vantle::pdfengine
