// The engine's own PDF objects, used wherever it works on file bytes itself instead of through PDFium.
// Objects carry no object number, parent or position: an indirect object is a number in a reader's or
// writer's table.
//
// Byte strings: `PdfBytes` holds raw bytes. Texts that stand for PDF syntax (number tokens, raw syntax) are
// held one byte per character (Latin-1), so that whatever the parser read is written back byte for byte. Name
// values and decoded string texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantle::pdfengine {

using PdfBytes = std::vector<std::uint8_t>;

enum class PdfKind { Null, Bool, Number, Name, String, Array, Dictionary, Reference, Stream, Raw };

class PdfObject;
// An empty pointer is "no object" (an absent entry), which is not the same as the PDF null object.
using PdfObjectPtr = std::shared_ptr<PdfObject>;

class PdfObject {
public:
    virtual ~PdfObject() = default;
    virtual PdfKind Kind() const = 0;
    // Appends the object's PDF syntax.
    virtual void Write(PdfBytes& out) const = 0;
    // The serialized bytes, one character per byte.
    std::string ToString() const;
    // Identity, except for names, which compare by value.
    virtual bool Equals(const PdfObject& other) const { return this == &other; }

protected:
    // Appends a text one byte per character (the text is held as Latin-1 bytes).
    static void Ascii(PdfBytes& out, std::string_view text) {
        out.insert(out.end(), text.begin(), text.end());
    }
};

// The object when it is of kind T, else null.
template <class T>
std::shared_ptr<T> As(const PdfObjectPtr& object) {
    if (object && object->Kind() == T::kKind) return std::static_pointer_cast<T>(object);
    return nullptr;
}

class PdfNull final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Null;
    static const std::shared_ptr<PdfNull> Instance;
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;

private:
    struct Token {};

public:
    explicit PdfNull(Token) {}
};

class PdfBool final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Bool;
    explicit PdfBool(bool value) : Value(value) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    const bool Value;
};

class PdfNumber final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Number;
    // Canonical text: an integer when the value is one (within 1e-9), else at most four decimals.
    explicit PdfNumber(double value);
    // Keeps the text exactly as given (a token as the parser read it).
    explicit PdfNumber(std::string text) : Text(std::move(text)) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    // The text as a number ("." as separator whatever the locale); 0 when it does not parse.
    double Value() const;
    // Value rounded to the nearest integer, ties to even; NaN gives 0, out-of-range values saturate.
    std::int64_t Integer() const;
    const std::string Text;
};

class PdfName final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Name;
    explicit PdfName(std::string value) : Value(std::move(value)) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    bool Equals(const PdfObject& other) const override;
    std::size_t GetHashCode() const;
    // Appends "/" and the UTF-8 bytes of a name value with # escapes.
    static void WriteName(PdfBytes& out, std::string_view value);
    const std::string Value;  // without the slash, escapes decoded, UTF-8
};

class PdfString final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::String;
    explicit PdfString(PdfBytes bytes, bool hex = false) : Bytes(std::move(bytes)), Hex(hex) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    // A string object for program text (UTF-8): ASCII as a literal, anything else as UTF-16BE with a mark.
    static std::shared_ptr<PdfString> Text(std::string_view text);
    // The text the bytes stand for, as UTF-8; never fails (U+FFFD for invalid sequences).
    std::string Decode() const;
    const PdfBytes Bytes;
    const bool Hex;
};

class PdfArray final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Array;
    PdfArray() = default;
    explicit PdfArray(std::vector<PdfObjectPtr> items) : Items(std::move(items)) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    std::vector<PdfObjectPtr> Items;
};

class PdfDictionary final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Dictionary;
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;

    // The value of the first entry with the key, or null.
    PdfObjectPtr Get(std::string_view key) const;
    PdfObjectPtr operator[](std::string_view key) const { return Get(key); }
    // Replaces the entry's value in place, appends a new entry, or (for a null value) removes the entry.
    PdfDictionary& Set(std::string_view key, PdfObjectPtr value);
    bool Has(std::string_view key) const;
    // The name value of the entry when it holds a name; references are not followed.
    std::optional<std::string> NameOf(std::string_view key) const;
    // A new dictionary with the same entries in the same order; the children are shared.
    std::shared_ptr<PdfDictionary> Copy() const;

    std::vector<std::pair<std::string, PdfObjectPtr>> Entries;
};

class PdfReference final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Reference;
    PdfReference(std::int32_t number, std::int32_t generation) : Number(number), Generation(generation) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    const std::int32_t Number;
    const std::int32_t Generation;
};

class PdfStream final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Stream;
    PdfStream(std::shared_ptr<PdfDictionary> dictionary, PdfBytes data)
        : Dictionary(dictionary ? std::move(dictionary) : std::make_shared<PdfDictionary>()),
          Data(std::move(data)) {}
    PdfKind Kind() const override { return kKind; }
    // Also stores the data length as the dictionary's Length entry.
    void Write(PdfBytes& out) const override;
    const std::shared_ptr<PdfDictionary> Dictionary;
    const PdfBytes Data;  // as stored: after decryption, before any filter is undone
};

// Ready-made syntax whose exact bytes a writer controls; never encrypted, never produced by the parser.
class PdfRaw final : public PdfObject {
public:
    static constexpr PdfKind kKind = PdfKind::Raw;
    explicit PdfRaw(std::string text) : Text(std::move(text)) {}
    PdfKind Kind() const override { return kKind; }
    void Write(PdfBytes& out) const override;
    const std::string Text;
};

// Byte-string helpers shared by the layer.
std::string Latin1ToUtf8(std::string_view latin1);
inline std::string BytesToString(const PdfBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
inline PdfBytes StringToBytes(std::string_view text) {
    return PdfBytes(text.begin(), text.end());
}

}  // namespace vantle::pdfengine
