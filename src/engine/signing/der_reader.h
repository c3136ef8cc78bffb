// A small reader of ASN.1 encodings (DER, and BER lengths where a value must be measured), for the
// structures the signing code walks itself: OCSP responses, CRLs, certificate extensions and the length of a
// signature value. It never copies: elements are views into the caller's bytes, which must outlive them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/time_text.h"

namespace vantle::pdfengine::der {

using Bytes = std::span<const std::uint8_t>;

// Malformed or unexpected ASN.1.
class DerException : public InvalidDataException {
public:
    using InvalidDataException::InvalidDataException;
};

enum class TagClass : std::uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

namespace tag {
inline constexpr std::uint32_t Boolean = 1, Integer = 2, BitString = 3, OctetString = 4, Null = 5, Oid = 6,
                               Enumerated = 10, Sequence = 16, Set = 17, UtcTime = 23, GeneralizedTime = 24;
}

struct Element {
    TagClass Class = TagClass::Universal;
    bool Constructed = false;
    std::uint32_t Number = 0;
    Bytes Content;  // for an indefinite length: the contents without the end-of-contents octets
    Bytes Whole;    // tag, length and contents

    bool Is(TagClass cls, std::uint32_t number) const { return Class == cls && Number == number; }
    bool IsUniversal(std::uint32_t number) const { return Is(TagClass::Universal, number); }
    bool IsContext(std::uint32_t number) const { return Is(TagClass::Context, number); }
};

class Reader {
public:
    explicit Reader(Bytes data) : _data(data) {}
    bool AtEnd() const { return _position >= _data.size(); }
    // The next element; DerException when it is malformed or runs past the end.
    Element Read();
    // The next element without moving on; none at the end.
    std::optional<Element> Peek() const;
    // The next element, which must have the tag.
    Element Read(TagClass cls, std::uint32_t number);
    Element ReadUniversal(std::uint32_t number) { return Read(TagClass::Universal, number); }

private:
    Bytes _data;
    std::size_t _position = 0;
};

// The first element of data read under BER rules (indefinite lengths measured), or DerException.
Element ReadOne(Bytes data);
// Dotted text of an OBJECT IDENTIFIER's contents.
std::string OidText(Bytes content);
// The contents of a BIT STRING without its unused-bits octet.
Bytes BitStringBits(const Element& bitString);
// UTCTime (universal 23) or GeneralizedTime as UTC.
UtcTime ReadTime(const Element& element);

// DER writing of the few structures the signing code builds itself.
std::vector<std::uint8_t> Encode(std::uint8_t tag, Bytes content);
std::vector<std::uint8_t> Concat(std::initializer_list<Bytes> parts);

}  // namespace vantle::pdfengine::der
