// Random access to the objects of a PDF file held in memory: walks the cross-reference chain (tables,
// streams, hybrid files) once, then reads objects lazily from their offsets or object streams, decrypting
// them with the standard security handler and caching them. It reads well-formed files only: it never scans
// for objects and never rebuilds a damaged table; every fault is reported, and hostile structures (loops,
// deep nesting, huge inflated streams) are refused with an InvalidDataException instead of crashing, hanging
// or exhausting memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/writing/pdf_encryption.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfFile {
public:
    struct Location {
        std::int64_t Offset = -1;     // of the object's header; -1 when not stored directly
        std::int32_t Stream = -1;     // number of the object stream holding it; -1 when none
        std::int32_t Index = 0;       // index inside that object stream (kept, not used for lookup)
        std::int32_t Generation = 0;  // the free entry's generation for a free object; 0 in object streams
        bool operator==(const Location&) const = default;
    };

    // Opens a file. `password` is the user's or owner's password (UTF-8), or nullopt when the caller has
    // none: an encrypted file then opens as every reader opens it, when its user password is empty. Throws
    // PdfException code 3 "This document is protected: its password is needed to change it." for an encrypted
    // file that needs a password and got none, the security handler's failures, InvalidDataException for a
    // malformed file and FormatException for numbers that do not parse.
    PdfFile(std::shared_ptr<const PdfBytes> data, const std::optional<std::string>& password);
    PdfFile(PdfBytes data, const std::optional<std::string>& password)
        : PdfFile(std::make_shared<const PdfBytes>(std::move(data)), password) {}

    const PdfBytes& Data() const { return *_data; }
    const std::shared_ptr<const PdfBytes>& SharedData() const { return _data; }
    std::int64_t StartXref() const { return _startXref; }
    // The newest trailer, values as parsed (never decrypted).
    const std::shared_ptr<PdfDictionary>& Trailer() const { return _trailer; }
    std::int32_t Size() const { return _size; }
    bool UsesXrefStream() const { return _usesXrefStream; }
    const std::shared_ptr<PdfEncryption>& Security() const { return _security; }

    // The trailer's Root reference; InvalidDataException when missing or not a reference.
    std::shared_ptr<PdfReference> Root() const;
    // The object with the number (PdfNull::Instance when unknown); never null.
    PdfObjectPtr Get(std::int32_t number);
    PdfObjectPtr Get(const PdfReference& reference) { return Get(reference.Number); }
    // Follows references, at most 32 in a row; null stays null.
    PdfObjectPtr Resolve(PdfObjectPtr object);
    // The resolved dictionary, or a stream's dictionary, or null.
    std::shared_ptr<PdfDictionary> Dict(PdfObjectPtr object);
    // The stream's data with its filters undone (FlateDecode with PNG or TIFF predictors only).
    PdfBytes Decode(const PdfStream& stream);
    // The page objects in document order.
    std::vector<std::shared_ptr<PdfReference>> PageReferences();
    // Every object stored at or after the offset, directly or in an object stream stored there.
    std::vector<std::int32_t> ObjectsWrittenAfter(std::int64_t offset) const;
    std::int32_t GenerationOf(std::int32_t number) const;
    // The highest object number the cross-reference chain lists (in use or free); -1 when none.
    std::int32_t HighestNumber() const;
    std::optional<Location> LocationOf(std::int32_t number) const;

    // The most bytes one stream may decode to (all its filters together); more is refused as hostile.
    void SetMaxInflatedBytes(std::size_t limit) { _maxInflatedBytes = limit; }

private:
    struct ObjectStream {
        std::shared_ptr<const PdfBytes> data;
        std::vector<std::int32_t> numbers;
        std::vector<std::int32_t> offsets;
        std::unordered_map<std::int32_t, std::size_t>
            firstIndex;  // number -> its first position in `numbers`
        std::int64_t first = 0;
    };

    std::int64_t FindStartXref() const;
    bool IsXrefStreamAt(std::int64_t offset) const;
    std::shared_ptr<PdfDictionary> ReadXrefChain(std::int64_t offset);
    std::shared_ptr<PdfDictionary> ReadXrefTable(std::int64_t offset);
    std::shared_ptr<PdfDictionary> ReadXrefStream(std::int64_t offset);
    void Record(std::int64_t number, const Location& location);
    PdfObjectPtr ReadIndirectAt(std::int64_t offset);
    PdfObjectPtr DecryptStrings(const PdfObjectPtr& object, std::int32_t number,
                                std::int32_t generation) const;
    bool IsEndStream(std::int64_t position) const;
    std::int64_t FindEndStream(std::int64_t start);
    PdfObjectPtr ReadFromObjectStream(std::int32_t streamNumber, std::int32_t number);

    std::unordered_map<std::int32_t, Location> _xref;
    // The free entries the last table read recorded itself (a hybrid file's stream may stand for them).
    std::vector<std::pair<std::int32_t, Location>> _tableFree;
    std::unordered_map<std::int32_t, PdfObjectPtr> _cache;
    std::unordered_map<std::int32_t, ObjectStream> _objectStreams;
    // Objects by where they are stored ((object stream or -1, offset)): many numbers may point at one place,
    // which then is parsed once, not once per number.
    std::map<std::pair<std::int32_t, std::int64_t>, PdfObjectPtr> _byPosition;
    // Every "endstream" in the file, found in one pass when a stream's Length cannot be trusted.
    std::optional<std::vector<std::int64_t>> _endStreams;
    std::unordered_set<std::int32_t> _reading;
    // Stream bytes copied out of the file so far. Stored streams never overlap in a sound file, so the total
    // stays near the file's size; streams without a usable Length that all run to one far "endstream" would
    // otherwise copy the file once per stream.
    std::size_t _streamBytesRead = 0;  // numbers being read right now: a loop among them is refused
    // Bytes of object syntax parsed so far, and the decoded bytes of the object streams they may come from.
    // Objects never overlap in a sound file; headers placed inside one long string would otherwise make each
    // object parse (and copy) the rest of the file.
    std::size_t _objectBytesParsed = 0;
    std::size_t _objectStreamBytes = 0;
    void CountParsed(std::int64_t bytes);
    std::shared_ptr<const PdfBytes> _data;
    std::int64_t _startXref = 0;
    std::shared_ptr<PdfDictionary> _trailer;
    std::int32_t _size = 1;
    bool _usesXrefStream = false;
    std::shared_ptr<PdfEncryption> _security;
    std::int32_t _encryptNumber = -1;
    std::size_t _maxInflatedBytes;
};

}  // namespace vantle::pdfengine
