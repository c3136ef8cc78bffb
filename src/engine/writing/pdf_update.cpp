/*
 * Collects new and replaced objects in one map keyed by object number, then writes them after the
 * file's bytes. Adding and replacing only record entries, while the annotation and form helpers
 * read the file, change copies and hand those back through the same map. Writing walks the map in
 * number order, encrypts each object if the file has security, notes its offset, and builds a
 * cross-reference table or stream from those offsets. The next free number is shared state: it
 * numbers new objects and becomes the new Size, so writing comes last.
 */
#include "engine/writing/pdf_update.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "common/errors.h"
#include "engine/writing/pdf_field_tree.h"

namespace vantle::pdfengine {

namespace {

// Pads with zeros on the left; a value longer than the width is written whole. The size check also
// keeps the unsigned subtraction from wrapping.
void AppendPadded(PdfBytes& out, std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.insert(out.end(), width - digits.size(), '0');
    out.insert(out.end(), digits.begin(), digits.end());
}

void AppendNumber(PdfBytes& out, std::int64_t value) {
    AppendPadded(out, value, 0);
}

void Ascii(PdfBytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The maximal runs of consecutive numbers, ascending, as (first, count).
std::vector<std::pair<std::int32_t, std::int32_t>> Runs(std::vector<std::int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    // For 3, 1, 2, 7 the sorted list gives (1, 3) and (7, 1): j stops at the first gap and the
    // next run starts there.
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i + 1;
        while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1) ++j;
        runs.emplace_back(numbers[i], static_cast<std::int32_t>(j - i));
        i = j;
    }
    return runs;
}

std::shared_ptr<PdfNumber> Number(std::int64_t value) {
    return std::make_shared<PdfNumber>(std::to_string(value));
}

}  // namespace

PdfUpdate::PdfUpdate(PdfFile& file)
    // Counted in 64 bits: a file that lists the highest possible number leaves none above it, and the next
    // number must then stay there (and be refused when taken) rather than wrap round onto existing ones.
    : _next(static_cast<std::int32_t>(
          std::min<std::int64_t>(std::max<std::int64_t>(file.Size(), std::int64_t{file.HighestNumber()} + 1),
                                 std::numeric_limits<std::int32_t>::max()))),
      _file(file) {
    // Object number 0 is reserved for the head of the free list, so numbering starts at 1 at the
    // lowest.
    if (_next < 1) _next = 1;
}

std::int32_t PdfUpdate::TakeNumber() {
    // The highest number is never handed out, because _next must stay one above each number taken
    // and the increment would overflow.
    if (_next == std::numeric_limits<std::int32_t>::max())
        throw InvalidDataException("The file has no object number left for a new object.");
    return _next++;
}

std::shared_ptr<PdfReference> PdfUpdate::Add(PdfObjectPtr object) {
    std::int32_t number = TakeNumber();
    // A new object starts at generation 0, which the returned reference repeats.
    _objects[number] = {std::move(object), 0};
    return std::make_shared<PdfReference>(number, 0);
}

void PdfUpdate::Replace(std::int32_t number, PdfObjectPtr object) {
    // A second call for the same number overwrites the first: the map holds one body per number,
    // and the last one stored is written.
    _objects[number] = {std::move(object), _file.GenerationOf(number)};
    // A number the file's Size leaves out (a table that omits it) must still fall below the new Size.
    if (number >= _next && number < std::numeric_limits<std::int32_t>::max()) _next = number + 1;
}

// Rebuilds containers recursively and leaves the object passed in unchanged. The number and
// generation go down unchanged, since nested strings belong to the enclosing indirect object,
// whose numbers the standard's older ciphers mix into the key.
PdfObjectPtr PdfUpdate::Encrypt(const PdfObjectPtr& object, const PdfEncryption& security,
                                std::int32_t number, std::int32_t generation) {
    if (!object) return object;
    switch (object->Kind()) {
        case PdfKind::String:
            return std::make_shared<PdfString>(
                security.Encrypt(security.StringCipher(), static_cast<const PdfString&>(*object).Bytes,
                                 number, generation),
                true);
        case PdfKind::Array: {
            auto array = std::make_shared<PdfArray>();
            for (const auto& item : static_cast<const PdfArray&>(*object).Items)
                array->Items.push_back(Encrypt(item, security, number, generation));
            return array;
        }
        case PdfKind::Dictionary: {
            auto dictionary = std::make_shared<PdfDictionary>();
            for (const auto& [key, value] : static_cast<const PdfDictionary&>(*object).Entries)
                dictionary->Entries.emplace_back(key, Encrypt(value, security, number, generation));
            return dictionary;
        }
        case PdfKind::Stream: {
            const auto& stream = static_cast<const PdfStream&>(*object);
            // Encrypting a dictionary gives a dictionary, so the static cast holds. Strings inside
            // the stream's dictionary are encrypted as strings, the data with the stream cipher.
            auto dictionary = std::static_pointer_cast<PdfDictionary>(
                Encrypt(stream.Dictionary, security, number, generation));
            return std::make_shared<PdfStream>(
                dictionary, security.Encrypt(security.StreamCipher(), stream.Data, number, generation));
        }
        default:
            // References, numbers, names and the like carry no encrypted content, so the same
            // object is shared rather than copied.
            return object;
    }
}

PdfBytes PdfUpdate::Write() {
    const PdfBytes& existing = _file.Data();
    PdfBytes out;
    out.reserve(existing.size() + 65536);
    out.insert(out.end(), existing.begin(), existing.end());
    // Keeps the first appended object from running on from the last line of the existing file.
    if (!existing.empty() && existing.back() != '\n' && existing.back() != '\r') out.push_back('\n');

    std::map<std::int32_t, std::pair<std::int64_t, std::int32_t>> written;  // number -> (offset, generation)
    const auto& security = _file.Security();
    for (const auto& [number, entry] : _objects) {
        const auto& [object, generation] = entry;
        // The offset is taken before the object number is written, because a cross-reference entry
        // must point at the first digit of "12 0 obj".
        written[number] = {static_cast<std::int64_t>(out.size()), generation};
        AppendNumber(out, number);
        out.push_back(' ');
        AppendNumber(out, generation);
        Ascii(out, " obj\n");
        PdfObjectPtr body = security ? Encrypt(object, *security, number, generation) : object;
        (body ? body : PdfNull::Instance)->Write(out);
        Ascii(out, "\nendobj\n");
    }

    auto trailer = std::make_shared<PdfDictionary>();
    const auto& old = *_file.Trailer();
    // Only these keys carry over; Size and Prev are set anew, and keys that describe an old
    // cross-reference stream must not leak into this section. The values skip Encrypt, as a reader
    // needs ID and the encryption dictionary before it can decrypt anything.
    for (const char* key : {"Root", "Info", "ID", "Encrypt"}) {
        if (_dropInfo && std::string_view(key) == "Info") continue;
        if (auto value = old.Get(key)) trailer->Set(key, value);
    }
    // Readers find every object this update does not list by following Prev to the file's last
    // section.
    trailer->Set("Prev", Number(_file.StartXref()));

    auto closing = [&out](std::int64_t xrefOffset) {
        Ascii(out, "\nstartxref\n");
        AppendNumber(out, xrefOffset);
        Ascii(out, "\n%%EOF\n");
    };

    if (!_file.UsesXrefStream()) {
        std::int64_t xrefOffset = static_cast<std::int64_t>(out.size());
        Ascii(out, "xref\n");
        std::vector<std::int32_t> numbers;
        for (const auto& entry : written) numbers.push_back(entry.first);
        // Each run becomes one subsection headed by its first number and count, so gaps between
        // changed objects need no entries.
        for (auto [first, count] : Runs(numbers)) {
            AppendNumber(out, first);
            out.push_back(' ');
            AppendNumber(out, count);
            out.push_back('\n');
            for (std::int32_t i = 0; i < count; ++i) {
                auto [offset, generation] = written[first + i];
                // An entry is exactly 20 bytes, line end included, since readers may seek by
                // index: offset 1234 with generation 0 gives "0000001234 00000 n" and CR LF.
                AppendPadded(out, offset, 10);
                out.push_back(' ');
                AppendPadded(out, generation, 5);
                Ascii(out, " n\r\n");
            }
        }
        trailer->Set("Size", Number(_next));
        Ascii(out, "trailer\n");
        trailer->Write(out);
        closing(xrefOffset);
        return out;
    }

    // The stream's number is taken before Size is set, so Size counts it, and the stream lists
    // itself among its own rows.
    std::int32_t streamNumber = TakeNumber();
    std::int64_t xrefOffset = static_cast<std::int64_t>(out.size());
    written[streamNumber] = {xrefOffset, 0};
    PdfBytes rows;
    std::vector<std::int32_t> numbers;
    for (const auto& [number, entry] : written) {
        numbers.push_back(number);
        auto offset = static_cast<std::uint32_t>(entry.first);
        auto generation = static_cast<std::uint16_t>(entry.second);
        // Type 1 marks an object stored at a byte offset. A row is seven bytes, high byte first,
        // matching W below: offset 0x1234 with generation 0 gives 1, 0, 0, 0x12, 0x34, 0, 0.
        rows.push_back(1);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows.push_back(static_cast<std::uint8_t>(offset >> shift));
        rows.push_back(static_cast<std::uint8_t>(generation >> 8));
        rows.push_back(static_cast<std::uint8_t>(generation));
    }
    auto index = std::make_shared<PdfArray>();
    // The map yields its rows in ascending order and Runs sorts the same way, so the rows line up
    // with the Index pairs.
    for (auto [first, count] : Runs(numbers)) {
        index->Items.push_back(Number(first));
        index->Items.push_back(Number(count));
    }
    trailer->Set("Type", std::make_shared<PdfName>("XRef"));
    trailer->Set("Size", Number(_next));
    trailer->Set("Index", index);
    trailer->Set("W", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{Number(1), Number(4), Number(2)}));
    AppendNumber(out, streamNumber);
    Ascii(out, " 0 obj\n");
    // Written without Encrypt: the standard leaves cross-reference streams unencrypted, because
    // they are read before decryption is set up.
    PdfStream(trailer, std::move(rows)).Write(out);
    Ascii(out, "\nendobj");
    closing(xrefOffset);
    return out;
}

void PdfUpdate::AddAnnotation(const PdfReference& page, PdfObjectPtr annotation) {
    auto original = _file.Dict(std::make_shared<PdfReference>(page));
    if (!original) throw InvalidDataException("The page was not found.");
    auto copy = original->Copy();
    auto annots = copy->Get("Annots");
    // When Annots is a reference to an array, only that array object is replaced and the page
    // itself is not rewritten. A reference to anything else gives way to a direct array on the
    // page copy.
    if (auto reference = As<PdfReference>(annots)) {
        if (auto array = As<PdfArray>(_file.Resolve(reference))) {
            // The new array shares the old items, so the list read from the file is not changed.
            auto extended = std::make_shared<PdfArray>(array->Items);
            extended->Items.push_back(std::move(annotation));
            Replace(reference->Number, extended);
            return;
        }
        copy->Set("Annots", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{std::move(annotation)}));
    } else if (auto array = As<PdfArray>(annots)) {
        auto extended = std::make_shared<PdfArray>(array->Items);
        extended->Items.push_back(std::move(annotation));
        copy->Set("Annots", extended);
    } else {
        copy->Set("Annots", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{std::move(annotation)}));
    }
    Replace(page.Number, copy);
}

// Extends the form where it lives: an indirect form or Fields array is replaced under its own
// number, and a direct one is stored in its parent's copy.
void PdfUpdate::AddFields(const std::vector<PdfObjectPtr>& fields,
                          const std::function<void(PdfDictionary&)>& configure) {
    auto root = _file.Root();
    auto catalog = _file.Dict(root);
    if (!catalog) throw InvalidDataException("The document catalog is missing.");
    catalog = catalog->Copy();
    auto acroForm = catalog->Get("AcroForm");
    std::shared_ptr<PdfDictionary> form;
    std::shared_ptr<PdfReference> formReference = As<PdfReference>(acroForm);
    if (formReference) {
        auto existing = _file.Dict(formReference);
        // A reference that leads to no dictionary still keeps its number, and an empty form is
        // stored there.
        form = existing ? existing->Copy() : std::make_shared<PdfDictionary>();
    } else if (auto direct = As<PdfDictionary>(acroForm)) {
        form = direct->Copy();
    } else {
        form = std::make_shared<PdfDictionary>();
    }
    // Existing fields keep their order and the new ones follow.
    auto joined = [&fields](const std::vector<PdfObjectPtr>& old) {
        auto array = std::make_shared<PdfArray>(old);
        array->Items.insert(array->Items.end(), fields.begin(), fields.end());
        return array;
    };
    auto existingFields = form->Get("Fields");
    if (auto reference = As<PdfReference>(existingFields)) {
        if (auto array = As<PdfArray>(_file.Resolve(reference)))
            Replace(reference->Number, joined(array->Items));
        else
            form->Set("Fields", joined({}));
    } else if (auto array = As<PdfArray>(existingFields)) {
        form->Set("Fields", joined(array->Items));
    } else {
        form->Set("Fields", joined({}));
    }
    // Runs after the fields are joined and before the form is stored, so the caller's changes are
    // written too. An indirect Fields still appears to it as a reference.
    if (configure) configure(*form);
    if (formReference) {
        // The catalog already points at this number, so it needs no rewrite; a direct or new form
        // is reachable only through a replaced catalog.
        Replace(formReference->Number, form);
    } else {
        catalog->Set("AcroForm", form);
        Replace(root->Number, catalog);
    }
}

std::set<std::string> PdfUpdate::FieldNames() {
    std::set<std::string> names;
    // Nodes with an empty name are skipped, and fields that share a name count once.
    for (const PdfFieldNode& node : PdfFieldTree::Nodes(_file))
        if (!node.Name.empty()) names.insert(node.Name);
    return names;
}

}  // namespace vantle::pdfengine
