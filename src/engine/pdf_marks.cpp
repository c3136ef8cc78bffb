// The mark model's operations and its JSON, written by hand over the project JSON module.
#include <array>
#include <cmath>
#include <limits>

#include "common/base64.h"
#include "common/errors.h"
#include "common/json.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfengine {

namespace {

// The position in this table is the enum value: PdfMarkKindName indexes it with the value, and
// ReadKind turns the found index back into a kind, so "Ink" at index 5 must stay PdfMarkKind::Ink.
// A new kind needs its name at the matching position and a larger array size.
constexpr std::array<std::string_view, 13> kKindNames = {
    "TextBox", "Note", "Highlight", "Underline", "StrikeOut", "Ink",   "Rectangle",
    "Ellipse", "Line", "Arrow",     "Image",     "Other",     "Redact"};

// Shifts a flat x, y, x, y list in place. Testing i + 1 against the size leaves an unpaired last
// number untouched and lets an empty list pass without an unsigned underflow.
void MovePairs(std::vector<double>& values, double dx, double dy) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        values[i] += dx;
        values[i + 1] += dy;
    }
}

// Writes the members of one object in order; separators are handled here.
class ObjectWriter {
public:
    // The opening brace is written on construction, but the closing one needs an explicit Close.
    // The writer only refers to the caller's string, so the caller may append a raw value such as
    // an array to that string straight after Key.
    explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    void Close() { out_ += '}'; }

    void Key(std::string_view name) {
        // The flag belongs to one writer, so an object nested in the same string counts its own
        // commas and does not disturb the outer one.
        if (!first_) out_ += ',';
        first_ = false;
        AppendJsonString(out_, name, JsonEscaping::Default);
        out_ += ':';
    }
    // Empty strings are written too, so an empty Font reads back as empty and not as the "Sans" a
    // new mark starts with.
    void String(std::string_view name, std::string_view value) {
        Key(name);
        AppendJsonString(out_, value, JsonEscaping::Default);
    }
    void Number(std::string_view name, double value) {
        if (value == 0) return;
        Key(name);
        out_ += FormatJsonNumber(value);
    }
    void Integer(std::string_view name, std::int64_t value) {
        if (value == 0) return;
        Key(name);
        out_ += std::to_string(value);
    }
    void Bool(std::string_view name, bool value) {
        if (!value) return;
        Key(name);
        out_ += "true";
    }

private:
    std::string& out_;
    bool first_ = true;
};

void AppendNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += FormatJsonNumber(values[i]);
    }
    out += ']';
}

// Reading: any value that does not fit its field makes the whole text no mark.
struct NotAMark {};

// Whole numbers are accepted as well as fractions. Infinities and NaN are refused here, which
// keeps them out of the later box and stroke arithmetic.
double ReadDouble(const Json& value) {
    if (!value.is_number()) throw NotAMark{};
    const double number = value.get<double>();
    if (!std::isfinite(number)) throw NotAMark{};
    return number;
}

// The unsigned case comes first because the JSON type also reports unsigned values as integers,
// and those above the signed 64-bit range would not survive the second branch. The default colour
// 0xFFE53935 is 4293212469: it fits a std::uint32_t field but would be refused for a std::int32_t
// one. A number stored as floating point, such as 2.0, is refused.
template <typename Integer>
Integer ReadInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) throw NotAMark{};
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // For an unsigned field the minimum is 0, so -1 is refused here and does not wrap round to
        // 4294967295.
        if (number < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()) ||
            number > static_cast<std::int64_t>(std::numeric_limits<Integer>::max()))
            throw NotAMark{};
        return static_cast<Integer>(number);
    }
    throw NotAMark{};
}

bool ReadBool(const Json& value) {
    if (!value.is_boolean()) throw NotAMark{};
    return value.get<bool>();
}

// A null string reads as empty: the model's texts are never absent.
std::string ReadString(const Json& value) {
    if (value.is_null()) return {};
    if (!value.is_string()) throw NotAMark{};
    return value.get<std::string>();
}

std::vector<double> ReadNumbers(const Json& value) {
    if (!value.is_array()) throw NotAMark{};
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const Json& item : value) numbers.push_back(ReadDouble(item));
    return numbers;
}

// Takes both forms that ToJson writes: a name, matched exactly including case, or a plain number.
// A number outside the enumeration, say 40, is kept, which the enum's fixed underlying type
// allows; an unknown name refuses the mark.
PdfMarkKind ReadKind(const Json& value) {
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kKindNames.size(); ++i) {
            if (kKindNames[i] == name) return static_cast<PdfMarkKind>(i);
        }
        throw NotAMark{};
    }
    return static_cast<PdfMarkKind>(ReadInteger<std::int32_t>(value));
}

// Absent members stay empty and unknown ones are ignored, but an entry that is not an object, null
// included, refuses the whole mark.
PdfReply ReadReply(const Json& value) {
    if (!value.is_object()) throw NotAMark{};
    PdfReply reply;
    for (const auto& [key, item] : value.items()) {
        if (key == "author")
            reply.Author = ReadString(item);
        else if (key == "date")
            reply.Date = ReadString(item);
        else if (key == "text")
            reply.Text = ReadString(item);
    }
    return reply;
}

// Sets one field of a mark that starts with its defaults, so a key absent from the JSON leaves the
// default standing. Null empties a text, a list or the picture, while for a number, a flag or the
// kind it refuses the mark.
void ReadMember(PdfMark& mark, const std::string& key, const Json& value) {
    if (key == "id")
        mark.Id = ReadString(value);
    else if (key == "page")
        mark.Page = ReadInteger<std::int32_t>(value);
    else if (key == "kind")
        mark.Kind = ReadKind(value);
    else if (key == "left")
        mark.Left = ReadDouble(value);
    else if (key == "bottom")
        mark.Bottom = ReadDouble(value);
    else if (key == "right")
        mark.Right = ReadDouble(value);
    else if (key == "top")
        mark.Top = ReadDouble(value);
    else if (key == "color")
        mark.Color = ReadInteger<std::uint32_t>(value);
    else if (key == "fill")
        mark.Fill = ReadInteger<std::uint32_t>(value);
    else if (key == "width")
        mark.Width = ReadDouble(value);
    else if (key == "text")
        mark.Text = ReadString(value);
    else if (key == "font")
        mark.Font = ReadString(value);
    else if (key == "fontSize")
        mark.FontSize = ReadDouble(value);
    else if (key == "bold")
        mark.Bold = ReadBool(value);
    else if (key == "italic")
        mark.Italic = ReadBool(value);
    else if (key == "underline")
        mark.Underline = ReadBool(value);
    else if (key == "wrapWidth")
        mark.WrapWidth = ReadDouble(value);
    else if (key == "minHeight")
        mark.MinHeight = ReadDouble(value);
    else if (key == "border")
        mark.Border = ReadInteger<std::uint32_t>(value);
    else if (key == "strokes") {
        mark.Strokes.clear();
        if (value.is_null()) return;
        if (!value.is_array()) throw NotAMark{};
        for (const Json& stroke : value) mark.Strokes.push_back(ReadNumbers(stroke));
    } else if (key == "quads") {
        mark.Quads = value.is_null() ? std::vector<double>{} : ReadNumbers(value);
    } else if (key == "imageData") {
        if (value.is_null()) {
            mark.ImageData.reset();
            return;
        }
        if (!value.is_string()) throw NotAMark{};
        // Text that does not decode refuses the whole mark, so a mark is not returned with its
        // picture silently dropped.
        auto bytes = FromBase64(value.get_ref<const std::string&>());
        if (!bytes) throw NotAMark{};
        mark.ImageData = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes));
    } else if (key == "author")
        mark.Author = ReadString(value);
    else if (key == "replies") {
        mark.Replies.clear();
        if (value.is_null()) return;
        if (!value.is_array()) throw NotAMark{};
        for (const Json& reply : value) mark.Replies.push_back(ReadReply(reply));
    } else if (key == "foreign")
        mark.Foreign = ReadBool(value);
    // Unknown keys are passed over.
}

}  // namespace

// The range is tested on the signed value before the cast to an index, so a negative kind gives
// its number as text and never reaches the table.
std::string PdfMarkKindName(PdfMarkKind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    if (value >= 0 && value < static_cast<std::int32_t>(kKindNames.size()))
        return std::string(kKindNames[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

// With the text "Check" and one reply "Ok" by A on D, the result is "Check", a blank line, then "—
// A, D: Ok". An empty mark text adds no leading blank line, and without replies the text is
// returned unchanged.
std::string PdfMark::ContentsText() const {
    if (Replies.empty()) return Text;
    std::string text;
    for (const PdfReply& reply : Replies) {
        if (!text.empty()) text += "\n\n";
        text += "\u2014 " + reply.Author + ", " + reply.Date + ": " + reply.Text;
    }
    return Text.empty() ? text : Text + "\n\n" + text;
}

// Writing into the bytes through one copy shows in the others; to change the picture of one mark
// alone, give it a new buffer.
PdfMark PdfMark::Clone() const {
    // Every member is a value except the picture bytes, which the copy shares on purpose.
    return *this;
}

void PdfMark::Offset(double dx, double dy) {
    Left += dx;
    Right += dx;
    Bottom += dy;
    Top += dy;
    for (auto& stroke : Strokes) MovePairs(stroke, dx, dy);
    MovePairs(Quads, dx, dy);
}

// Each stroke point keeps its relative place in the box. With Left 10 and Right 30 resized to 100
// and 140, the scale is 2 and an x of 15 becomes (15 - 10) * 2 + 100 = 110.
void PdfMark::Resize(double left, double bottom, double right, double top) {
    const double oldWidth = Right - Left, oldHeight = Top - Bottom;
    // A side of 0.01 or less, such as the height of a level line, keeps scale 1: its points are
    // only shifted, and nothing is divided by zero.
    const double sx = oldWidth > 0.01 ? (right - left) / oldWidth : 1;
    const double sy = oldHeight > 0.01 ? (top - bottom) / oldHeight : 1;
    for (auto& stroke : Strokes) {
        for (std::size_t i = 0; i + 1 < stroke.size(); i += 2) {
            stroke[i] = (stroke[i] - Left) * sx + left;
            stroke[i + 1] = (stroke[i + 1] - Bottom) * sy + bottom;
        }
    }
    // The old edges are the origin for the stroke mapping above, so they may be replaced only
    // after the loop.
    Left = left, Bottom = bottom, Right = right, Top = top;
}

// The writer and the raw appends share one string, so each array has to follow its Key directly,
// before the next member is written.
std::string PdfMark::ToJson() const {
    std::string out;
    ObjectWriter w(out);
    w.String("id", Id);
    w.Integer("page", Page);
    // A new mark is already a TextBox, so FromJson restores that kind when the key is absent.
    if (Kind != PdfMarkKind::TextBox) {
        const std::string name = PdfMarkKindName(Kind);
        w.Key("kind");
        const auto value = static_cast<std::int32_t>(Kind);
        if (value >= 0 && value < static_cast<std::int32_t>(kKindNames.size()))
            AppendJsonString(out, name, JsonEscaping::Default);
        else
            out += name;  // a value outside the enumeration travels as its number
    }
    w.Number("left", Left);
    w.Number("bottom", Bottom);
    w.Number("right", Right);
    w.Number("top", Top);
    // Widening to 64 bits keeps a colour with its top alpha bit set positive, as ReadInteger
    // expects for an unsigned field.
    w.Integer("color", Color);
    w.Integer("fill", Fill);
    w.Number("width", Width);
    w.String("text", Text);
    w.String("font", Font);
    w.Number("fontSize", FontSize);
    w.Bool("bold", Bold);
    w.Bool("italic", Italic);
    w.Bool("underline", Underline);
    w.Number("wrapWidth", WrapWidth);
    w.Number("minHeight", MinHeight);
    w.Integer("border", Border);
    w.Key("strokes");
    out += '[';
    for (std::size_t i = 0; i < Strokes.size(); ++i) {
        if (i > 0) out += ',';
        AppendNumbers(out, Strokes[i]);
    }
    out += ']';
    w.Key("quads");
    AppendNumbers(out, Quads);
    // Only a null picture leaves the key out; a buffer without bytes still writes it.
    if (ImageData) w.String("imageData", ToBase64(*ImageData));
    w.String("author", Author);
    w.Key("replies");
    out += '[';
    for (std::size_t i = 0; i < Replies.size(); ++i) {
        if (i > 0) out += ',';
        // Each reply gets its own writer on the same string, and it must be closed before the next
        // comma or the closing bracket is added.
        ObjectWriter reply(out);
        reply.String("author", Replies[i].Author);
        reply.String("date", Replies[i].Date);
        reply.String("text", Replies[i].Text);
        reply.Close();
    }
    out += ']';
    w.Bool("foreign", Foreign);
    w.Close();
    return out;
}

std::optional<PdfMark> PdfMark::FromJson(std::string_view json) {
    // The mark is filled locally and returned only once every member has been read, so a failure
    // halfway yields no partial mark. NotAMark does not derive from std::exception and therefore
    // needs its own handler.
    try {
        const Json root = ParseJson(json);
        if (!root.is_object()) return std::nullopt;
        PdfMark mark;
        for (const auto& [key, value] : root.items()) ReadMember(mark, key, value);
        return mark;
    } catch (const NotAMark&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // Malformed JSON, nesting past the reader's limit, or a value the document model refuses.
        return std::nullopt;
    }
}

namespace {
// Lets the constructor below check the pointer inside its initialiser list, before the page number
// is read through it.
const PdfMark& NonNull(const std::shared_ptr<const PdfMark>& mark) {
    if (!mark) throw ArgumentNullException("mark");
    return *mark;
}
}  // namespace

// The base class is initialised before Mark, so the page is read while the parameter still holds
// the pointer, and only then is it moved into the member.
PdfMarkEdit::PdfMarkEdit(std::shared_ptr<const PdfMark> mark)
    : PdfPageEdit({NonNull(mark).Page}), Mark(std::move(mark)) {}

}  // namespace vantle::pdfengine
