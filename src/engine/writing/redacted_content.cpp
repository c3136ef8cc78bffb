#include "engine/writing/redacted_content.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

namespace {

using Token = QPDFTokenizer::Token;
using TokenType = QPDFTokenizer::token_type_e;

// One operation of a content stream: every byte since the previous operation ended (white space and comments
// included) through its operator. An inline picture is one operation, "BI" through "EI".
struct Operation {
    std::string Raw;
    std::vector<Token> Operands;
    std::string Operator;
};

// Groups a content stream's tokens into operations; the bytes of each are handed on exactly as they were.
class OperationFilter : public QPDFObjectHandle::TokenFilter {
public:
    void handleToken(const Token& token) override {
        const TokenType type = token.getType();
        if (type == TokenType::tt_eof) return;
        current_.Raw += token.getRawValue();
        if (inlinePicture_) {
            if (type == TokenType::tt_word && token.getValue() == "EI") {
                inlinePicture_ = false;
                current_.Operator = "BI";
                Emit();
            }
            return;
        }
        switch (type) {
            case TokenType::tt_space:
            case TokenType::tt_comment:
                return;
            case TokenType::tt_array_open:
            case TokenType::tt_dict_open:
                ++nesting_;
                break;
            case TokenType::tt_array_close:
            case TokenType::tt_dict_close:
                nesting_ = std::max(0, nesting_ - 1);
                break;
            case TokenType::tt_word:
                if (nesting_ > 0) break;
                if (token.getValue() == "BI") {
                    inlinePicture_ = true;
                    return;
                }
                current_.Operator = token.getValue();
                Emit();
                return;
            default:
                break;
        }
        current_.Operands.push_back(token);
    }

    void handleEOF() override {
        Operation rest = std::move(current_);
        current_ = {};
        End(rest.Raw);
    }

protected:
    virtual void Take(Operation& operation) = 0;
    // What follows the last operation: white space, comments, operands no operator took.
    virtual void End(const std::string& rest) = 0;

private:
    void Emit() {
        Operation operation = std::move(current_);
        current_ = {};
        nesting_ = 0;
        Take(operation);
    }

    Operation current_;
    int nesting_ = 0;
    bool inlinePicture_ = false;
};

bool OneOf(const std::string& op, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return op == name; });
}
bool IsSegment(const std::string& op) {
    return OneOf(op, {"m", "l", "c", "v", "y", "h", "re"});
}
bool IsClip(const std::string& op) {
    return op == "W" || op == "W*";
}
bool IsPainting(const std::string& op) {
    return OneOf(op, {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"});
}
bool IsTextShowing(const std::string& op) {
    return OneOf(op, {"Tj", "TJ", "'", "\""});
}
bool IsDrawing(const std::string& op) {
    return IsTextShowing(op) || OneOf(op, {"Do", "sh", "BI"});
}

constexpr const char* kClose = "\nEMC\n";

class TagFilter final : public OperationFilter {
protected:
    void Take(Operation& operation) override {
        const std::string& op = operation.Operator;
        if (inPath_) {
            if (IsSegment(op) || IsClip(op)) {
                write(operation.Raw);
                return;
            }
            if (IsPainting(op)) {
                write(operation.Raw);
                write(kClose);
                inPath_ = false;
                return;
            }
            // Anything else inside a path breaks it off: what the path later paints carries no tag.
            write(kClose);
            inPath_ = false;
        }
        if (IsSegment(op)) {
            Open();
            write(operation.Raw);
            inPath_ = true;
            return;
        }
        if (IsDrawing(op)) {
            Open();
            write(operation.Raw);
            write(kClose);
            return;
        }
        // A sequence the file itself tags as ours would be taken for one of ours when the content is written.
        if ((op == "BDC" || op == "BMC") && !operation.Operands.empty() &&
            operation.Operands.front().getType() == TokenType::tt_name &&
            operation.Operands.front().getValue() == "/" + std::string(PdfPageRedaction::OperationTag)) {
            std::string raw = operation.Raw;
            const std::string name = operation.Operands.front().getRawValue();
            raw.replace(raw.find(name), name.size(), "/PDFVantleForeign");
            write(raw);
            return;
        }
        write(operation.Raw);
    }

    void End(const std::string& rest) override {
        write(rest);
        if (inPath_) write(kClose);
    }

private:
    void Open() {
        write("\n/" + std::string(PdfPageRedaction::OperationTag) + " <</N " + std::to_string(next_++) +
              ">> BDC\n");
    }

    std::int32_t next_ = 0;
    bool inPath_ = false;
};

double Number(const Token& token) {
    if (token.getType() != TokenType::tt_integer && token.getType() != TokenType::tt_real) return 0;
    const double value = PdfNumber(token.getValue()).Value();
    return std::isfinite(value) ? value : 0;
}

// A content stream's matrix a b c d e f; Then(n) is this followed by n, as cm composes them.
struct Affine {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
    Affine Then(const Affine& n) const {
        return {A * n.A + B * n.C, A * n.B + B * n.D,       C * n.A + D * n.C,
                C * n.B + D * n.D, E * n.A + F * n.C + n.E, E * n.B + F * n.D + n.F};
    }
};

std::optional<Affine> MatrixOf(const Operation& operation) {
    if (operation.Operands.size() != 6) return std::nullopt;
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < 6; ++i) v[i] = Number(operation.Operands[i]);
    return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::string Text(double value) {
    return PdfNumber(value).Text;
}

// A number for a matrix or a coordinate of what is drawn in place: four decimals would move an inverted
// matrix's drawing by a hundredth of a point across a page.
std::string Precise(double value) {
    if (!std::isfinite(value) || std::fabs(value) < 1e-10) return "0";
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    std::string text(buffer, written.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// The text state the move that replaces a removed text operation is measured in; only what scales a TJ
// number's displacement is followed, together with the matrices that map text space onto the page.
struct GraphicsState {
    Affine Ctm;
    std::string Font;
    double FontSize = 0;
    double Scale = 1;
};

// A removed text operation whose advance the next text on its line still needs: where its first glyph
// stood, the displacement of the numbers that led its array, and the displacement of the text operations
// without glyphs written since (both in text space, along the line across and down the line).
struct Pending {
    std::pair<double, double> Origin;
    double LeadAcross = 0;
    double LeadDown = 0;
    double BetweenAcross = 0;
    double BetweenDown = 0;
};

// The resources a rewritten page draws with, made when first asked for.
struct Drawing {
    // The name of the painted copy of a drawn picture for one operation, from the picture's own name (empty
    // for an inline picture).
    std::function<std::string(std::int32_t, const std::string&)> Painted;
    std::function<std::string(const PdfPlacedPicture&)> Placed;
    // A graphics state that draws fully opaque without a soft mask, keeping the blend mode.
    std::function<std::string()> Opaque;
};

std::string MatrixText(const double (&m)[6]) {
    std::string text;
    for (const double value : m) text += Precise(value) + " ";
    return text + "cm";
}

class RewriteFilter final : public OperationFilter {
public:
    RewriteFilter(const PdfPageRedaction& redaction, bool wrap, Drawing drawing)
        : redaction_(redaction), wrap_(wrap), drawing_(std::move(drawing)) {}

    // What must be drawn above the page: pictures of removed text, which no text object may hold.
    const std::vector<std::string>& Above() const { return above_; }
    // Fonts the content selects that no text left on the page shows.
    std::set<std::string> Unshown() const {
        std::set<std::string> unshown;
        for (const std::string& font : named_)
            if (!shown_.contains(font)) unshown.insert(font);
        return unshown;
    }

protected:
    void Take(Operation& operation) override {
        const std::string& op = operation.Operator;
        if (tag_) {
            if (op == "BDC" || op == "BMC") {
                ++tagDepth_;
            } else if (op == "EMC") {
                if (tagDepth_ == 0) {
                    FinishTag();
                    return;
                }
                --tagDepth_;
            }
            tagged_.push_back(std::move(operation));
            return;
        }
        if (op == "BDC") {
            if (const auto number = TagNumber(operation)) {
                tag_ = number;
                tagDepth_ = 0;
                tagged_.clear();
                return;
            }
        }
        Follow(operation);
    }

    void End(const std::string& rest) override {
        if (tag_) {
            for (const Operation& operation : tagged_) write(operation.Raw);
            tag_.reset();
        }
        write(rest);
        if (!wrap_) return;
        // Whatever the content left open closes before what is drawn above it.
        std::string closing = "\n";
        for (int i = 0; i < marked_; ++i) closing += "EMC\n";
        if (inText_) closing += "ET\n";
        for (std::size_t i = 0; i < saved_.size(); ++i) closing += "Q\n";
        write(closing + "Q\n");
    }

private:
    static std::optional<std::int32_t> TagNumber(const Operation& operation) {
        const auto& o = operation.Operands;
        if (o.size() != 5 || o[0].getType() != TokenType::tt_name ||
            o[0].getValue() != "/" + std::string(PdfPageRedaction::OperationTag) ||
            o[1].getType() != TokenType::tt_dict_open || o[2].getType() != TokenType::tt_name ||
            o[2].getValue() != "/N" || o[3].getType() != TokenType::tt_integer ||
            o[4].getType() != TokenType::tt_dict_close)
            return std::nullopt;
        const double value = Number(o[3]);
        if (value < 0 || value > 2147483647.0) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }

    // An operation outside the tags: written as it was, and followed for the state it changes.
    void Follow(const Operation& operation) {
        const std::string& op = operation.Operator;
        if (op == "q") {
            saved_.push_back(state_);
        } else if (op == "Q") {
            if (saved_.empty()) {
                // A restore without its save would undo the one around the whole content, or is ignored.
                if (wrap_) return;
            } else {
                state_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            if (const auto m = MatrixOf(operation)) state_.Ctm = m->Then(state_.Ctm);
            pending_.reset();
        } else if (op == "BT") {
            inText_ = true;
            textMatrix_ = {};
            pending_.reset();
        } else if (op == "ET") {
            inText_ = false;
            pending_.reset();
        } else if (op == "Tm") {
            if (const auto m = MatrixOf(operation)) textMatrix_ = *m;
            pending_.reset();
        } else if (op == "Td" || op == "TD" || op == "T*") {
            pending_.reset();
        } else if (op == "Tf") {
            if (operation.Operands.size() == 2) {
                if (operation.Operands[0].getType() == TokenType::tt_name) {
                    state_.Font = operation.Operands[0].getValue();
                    named_.insert(state_.Font);
                }
                state_.FontSize = Number(operation.Operands[1]);
            }
        } else if (op == "Tz") {
            if (operation.Operands.size() == 1) state_.Scale = Number(operation.Operands[0]) / 100;
        } else if (op == "BDC" || op == "BMC") {
            ++marked_;
        } else if (op == "EMC") {
            marked_ = std::max(0, marked_ - 1);
        }
        write(operation.Raw);
    }

    void FinishTag() {
        const std::int32_t number = *tag_;
        tag_.reset();
        std::vector<Operation> operations = std::move(tagged_);
        tagged_.clear();
        if (operations.empty()) return;
        const Operation& last = operations.back();
        const bool removed = redaction_.Removed.contains(number);
        if (IsTextShowing(last.Operator)) {
            ShowText(number, operations, removed);
            return;
        }
        if (removed) {
            Replace(number);
            // A path that also clips keeps clipping what follows, without being painted.
            const bool clips = std::any_of(operations.begin(), operations.end(),
                                           [](const Operation& o) { return IsClip(o.Operator); });
            if (clips && IsPainting(last.Operator)) {
                for (std::size_t i = 0; i + 1 < operations.size(); ++i) write(operations[i].Raw);
                write("\nn\n");
            }
            return;
        }
        if (redaction_.Painted.contains(number) && (last.Operator == "Do" || last.Operator == "BI")) {
            std::string original;
            if (last.Operator == "Do" && last.Operands.size() == 1 &&
                last.Operands[0].getType() == TokenType::tt_name)
                original = last.Operands[0].getValue();
            write("\n" + drawing_.Painted(number, original) + " Do\n");
            return;
        }
        for (const Operation& operation : operations) write(operation.Raw);
    }

    // Draws what takes the place of a removed operation, in page space whatever the content's matrix is
    // there; inside a text object, where nothing but text may be drawn, above the page instead.
    void Replace(std::int32_t number) {
        const auto trimmed = redaction_.Trimmed.find(number);
        const auto replaced = redaction_.Replaced.find(number);
        if (trimmed == redaction_.Trimmed.end() && replaced == redaction_.Replaced.end()) return;
        std::string drawing;
        if (trimmed != redaction_.Trimmed.end()) {
            // Filled with the colour, transparency and blend the rectangle had.
            for (const PdfRect& r : trimmed->second)
                drawing += Text(r.Left) + " " + Text(r.Bottom) + " " + Text(r.Width()) + " " +
                           Text(r.Height()) + " re ";
            if (drawing.empty()) return;
            drawing += "f";
        } else {
            // The picture already shows the object's own transparency and soft mask.
            drawing = drawing_.Opaque() + " gs " + MatrixText(replaced->second.Matrix) + " " +
                      drawing_.Placed(replaced->second) + " Do";
        }
        if (inText_) {
            above_.push_back("q " + drawing + " Q\n");
            return;
        }
        const Affine& m = state_.Ctm;
        const double det = m.A * m.D - m.B * m.C;
        // Nothing drawn through a matrix without an inverse ever showed.
        if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;
        const double inverse[6] = {m.D / det,
                                   -m.B / det,
                                   -m.C / det,
                                   m.A / det,
                                   (m.C * m.F - m.D * m.E) / det,
                                   (m.B * m.E - m.A * m.F) / det};
        write("\nq " + MatrixText(inverse) + " " + drawing + " Q\n");
    }

    // Text space displacement of a TJ array's numbers: those before its first string, or all of them.
    std::pair<double, double> Kerning(const Operation& show, bool leadingOnly) const {
        if (show.Operator != "TJ") return {0, 0};
        double sum = 0;
        for (const Token& token : show.Operands) {
            const TokenType type = token.getType();
            if (type == TokenType::tt_string && leadingOnly) break;
            if (type == TokenType::tt_integer || type == TokenType::tt_real) sum += Number(token);
        }
        const double down = -sum / 1000 * state_.FontSize;
        return {down * state_.Scale, down};
    }

    void ShowText(std::int32_t number, const std::vector<Operation>& operations, bool removed) {
        const Operation& show = operations.back();
        // These two move to the next line first: nothing on the line left behind needs an advance any more.
        if (show.Operator == "'" || show.Operator == "\"") pending_.reset();
        const auto origin = redaction_.TextOrigins.find(number);
        const bool drawn = origin != redaction_.TextOrigins.end();
        if (!removed) {
            shown_.insert(state_.Font);
            if (pending_ && drawn) {
                write(Advance(origin->second, Kerning(show, true)));
                pending_.reset();
            } else if (pending_) {
                const auto [across, down] = Kerning(show, false);
                pending_->BetweenAcross += across;
                pending_->BetweenDown += down;
            }
            for (const Operation& operation : operations) write(operation.Raw);
            return;
        }
        Replace(number);
        if (show.Operator == "'") {
            write("\nT*\n");
        } else if (show.Operator == "\"" && show.Operands.size() == 3) {
            write("\n" + show.Operands[0].getRawValue() + " Tw " + show.Operands[1].getRawValue() +
                  " Tc T*\n");
        }
        if (drawn && !pending_) {
            const auto [across, down] = Kerning(show, true);
            pending_ = Pending{origin->second, across, down, 0, 0};
        }
    }

    // The TJ that moves from where the first removed operation of the line began to where the next drawn
    // text begins (both as PDFium placed them), less what was written in between.
    std::string Advance(std::pair<double, double> to, std::pair<double, double> lead) const {
        const Pending& p = *pending_;
        const Affine m = textMatrix_.Then(state_.Ctm);
        const double det = m.A * m.D - m.B * m.C;
        if (!(std::fabs(det) > 1e-12)) return {};
        const double dx = to.first - p.Origin.first, dy = to.second - p.Origin.second;
        const double across = (dx * m.D - dy * m.C) / det;
        const double down = (dy * m.A - dx * m.B) / det;
        double n = 0;
        if (std::fabs(across) >= std::fabs(down)) {
            const double move = across - lead.first + p.LeadAcross - p.BetweenAcross;
            n = -move * 1000 / (state_.FontSize * state_.Scale);
        } else {
            const double move = down - lead.second + p.LeadDown - p.BetweenDown;
            n = -move * 1000 / state_.FontSize;
        }
        if (!std::isfinite(n) || std::fabs(n) < 1e-3) return {};
        return "\n[" + Text(n) + "] TJ\n";
    }

    const PdfPageRedaction& redaction_;
    const bool wrap_;
    Drawing drawing_;
    std::vector<std::string> above_;
    std::optional<std::int32_t> tag_;
    int tagDepth_ = 0;
    std::vector<Operation> tagged_;
    GraphicsState state_;
    std::vector<GraphicsState> saved_;
    Affine textMatrix_;
    bool inText_ = false;
    int marked_ = 0;
    std::optional<Pending> pending_;
    std::set<std::string> named_;
    std::set<std::string> shown_;
};

std::string Filtered(QPDFPageObjectHelper& page, QPDFObjectHandle::TokenFilter& filter) {
    Pl_Buffer buffer("content");
    page.filterContents(&filter, &buffer);
    buffer.finish();
    auto data = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

void SetContent(QPDF& pdf, QPDFPageObjectHelper& page, std::string content) {
    page.getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::move(content)));
}

// One category of the page's own resources, copied from what it shares with other pages or inherits, so
// that the names added for this page appear on it alone.
class OwnResources {
public:
    OwnResources(QPDFPageObjectHelper& page, const std::string& category) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            page.getObjectHandle().replaceKey("/Resources", resources);
        }
        QPDFObjectHandle entries = resources.getKey(category);
        entries = entries.isDictionary() ? entries.shallowCopy() : QPDFObjectHandle::newDictionary();
        resources.replaceKey(category, entries);
        dictionary_ = entries;
    }
    QPDFObjectHandle Get(const std::string& name) { return dictionary_.getKey(name); }
    std::string Add(QPDFObjectHandle object) {
        std::string name;
        do {
            name = "/Rd" + std::to_string(++next_);
        } while (dictionary_.hasKey(name));
        dictionary_.replaceKey(name, object);
        return name;
    }

private:
    QPDFObjectHandle dictionary_;
    int next_ = 0;
};

[[noreturn]] void Refuse(std::int32_t pageIndex, const std::string& why) {
    throw RedactionRefused("Page " + std::to_string(pageIndex + 1) + " could not be redacted: " + why);
}

QPDFObjectHandle Integer(std::int64_t value) {
    return QPDFObjectHandle::newInteger(value);
}

QPDFObjectHandle PictureStream(QPDF& pdf, std::string samples, std::int64_t width, std::int64_t height) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, std::move(samples));
    QPDFObjectHandle dictionary = stream.getDict();
    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dictionary.replaceKey("/Width", Integer(width));
    dictionary.replaceKey("/Height", Integer(height));
    return stream;
}

// A mask's stored samples as qpdf decodes them, with its size and depth; the refusal when the page cannot
// be redacted without them.
struct MaskSamples {
    std::string Data;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int Bits = 0;
    double Decode0 = 0;
    double Decode1 = 1;
};

MaskSamples ReadMask(QPDFObjectHandle mask, std::int32_t pageIndex) {
    const std::string unreadable = "the mask of a picture under an area could not be read.";
    QPDFObjectHandle dictionary = mask.getDict();
    MaskSamples samples;
    QPDFObjectHandle width = dictionary.getKey("/Width"), height = dictionary.getKey("/Height");
    QPDFObjectHandle bits = dictionary.getKey("/BitsPerComponent");
    const bool stencil =
        dictionary.getKey("/ImageMask").isBool() && dictionary.getKey("/ImageMask").getBoolValue();
    if (!width.isInteger() || !height.isInteger()) Refuse(pageIndex, unreadable);
    samples.Width = width.getIntValue();
    samples.Height = height.getIntValue();
    samples.Bits = stencil ? 1 : bits.isInteger() ? static_cast<int>(bits.getIntValue()) : 0;
    if (samples.Width < 1 || samples.Height < 1 || samples.Width * samples.Height > 100000000 ||
        !(samples.Bits == 1 || samples.Bits == 2 || samples.Bits == 4 || samples.Bits == 8 ||
          samples.Bits == 16))
        Refuse(pageIndex, unreadable);
    QPDFObjectHandle decode = dictionary.getKey("/Decode");
    if (decode.isArray() && decode.getArrayNItems() == 2 && decode.getArrayItem(0).isNumber() &&
        decode.getArrayItem(1).isNumber()) {
        samples.Decode0 = decode.getArrayItem(0).getNumericValue();
        samples.Decode1 = decode.getArrayItem(1).getNumericValue();
    }
    if (!mask.pipeStreamData(nullptr, 0, qpdf_dl_all, true)) Refuse(pageIndex, unreadable);
    Pl_Buffer decoded("mask samples");
    if (!mask.pipeStreamData(&decoded, 0, qpdf_dl_all, true, false)) Refuse(pageIndex, unreadable);
    auto buffer = decoded.getBufferSharedPointer();
    samples.Data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    const auto rowBytes = static_cast<std::size_t>((samples.Width * samples.Bits + 7) / 8);
    if (samples.Data.size() < rowBytes * static_cast<std::size_t>(samples.Height))
        Refuse(pageIndex, unreadable);
    return samples;
}

// The columns and rows of a w x h grid that a painted region of the picture covers.
std::array<std::int64_t, 4> RegionOn(const PdfPictureRegion& region, std::int64_t w, std::int64_t h) {
    const auto at = [](double fraction, std::int64_t size, bool up) {
        const double value = up ? std::ceil(fraction * static_cast<double>(size))
                                : std::floor(fraction * static_cast<double>(size));
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(value), 0, size);
    };
    return {at(region.X0, w, false), at(region.Y0, h, false), at(region.X1, w, true), at(region.Y1, h, true)};
}

QPDFObjectHandle OpacityStream(QPDF& pdf, const std::vector<std::uint8_t>& opacity, std::int64_t width,
                               std::int64_t height) {
    QPDFObjectHandle soft = PictureStream(pdf, std::string(opacity.begin(), opacity.end()), width, height);
    soft.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    soft.getDict().replaceKey("/BitsPerComponent", Integer(8));
    return soft;
}

// A soft mask's samples as 8-bit opacity, opaque where the picture was painted: the shape of what was
// removed must not stay in the mask.
QPDFObjectHandle PaintedSoftMask(QPDF& pdf, QPDFObjectHandle mask,
                                 const std::vector<PdfPictureRegion>& painted, std::int32_t pageIndex) {
    const MaskSamples samples = ReadMask(mask, pageIndex);
    const std::int64_t w = samples.Width, h = samples.Height;
    const auto rowBytes = static_cast<std::size_t>((w * samples.Bits + 7) / 8);
    const double top = std::pow(2.0, samples.Bits) - 1;
    std::string opacity(static_cast<std::size_t>(w * h), '\0');
    for (std::int64_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(samples.Data.data()) + y * rowBytes;
        for (std::int64_t x = 0; x < w; ++x) {
            unsigned value = 0;
            if (samples.Bits == 16) {
                value = (row[x * 2] << 8) | row[x * 2 + 1];
            } else {
                const std::int64_t bit = x * samples.Bits;
                value = (row[bit / 8] >> (8 - samples.Bits - bit % 8)) & ((1u << samples.Bits) - 1);
            }
            const double level = samples.Decode0 + value / top * (samples.Decode1 - samples.Decode0);
            opacity[static_cast<std::size_t>(y * w + x)] =
                static_cast<char>(std::lround(std::clamp(level, 0.0, 1.0) * 255));
        }
    }
    for (const PdfPictureRegion& region : painted) {
        const auto [x0, y0, x1, y1] = RegionOn(region, w, h);
        for (std::int64_t y = y0; y < y1; ++y)
            std::fill_n(opacity.begin() + y * w + x0, x1 - x0, static_cast<char>(255));
    }
    QPDFObjectHandle stream = PictureStream(pdf, std::move(opacity), w, h);
    QPDFObjectHandle dictionary = stream.getDict();
    dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    dictionary.replaceKey("/BitsPerComponent", Integer(8));
    // The matte colour is given in the picture's colour space, which is RGB now.
    QPDFObjectHandle matte = mask.getDict().getKey("/Matte");
    if (matte.isArray() && matte.getArrayNItems() == 3) dictionary.replaceKey("/Matte", matte.shallowCopy());
    return stream;
}

// An explicit mask with the painted regions showing the picture: what the mask cut out there is gone too.
QPDFObjectHandle PaintedExplicitMask(QPDF& pdf, QPDFObjectHandle mask,
                                     const std::vector<PdfPictureRegion>& painted, std::int32_t pageIndex) {
    MaskSamples samples = ReadMask(mask, pageIndex);
    if (samples.Bits != 1) Refuse(pageIndex, "the mask of a picture under an area could not be read.");
    const std::int64_t w = samples.Width, h = samples.Height;
    const auto rowBytes = static_cast<std::size_t>((w + 7) / 8);
    // The sample that shows the picture: 0 unless the mask's Decode array turns it round.
    const bool shownIsOne = samples.Decode0 > samples.Decode1;
    for (const PdfPictureRegion& region : painted) {
        const auto [x0, y0, x1, y1] = RegionOn(region, w, h);
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                char& byte =
                    samples.Data[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)];
                const auto bit = static_cast<char>(0x80 >> (x % 8));
                byte = static_cast<char>(shownIsOne ? (byte | bit) : (byte & ~bit));
            }
        }
    }
    samples.Data.resize(rowBytes * static_cast<std::size_t>(h));
    QPDFObjectHandle stream = PictureStream(pdf, std::move(samples.Data), w, h);
    QPDFObjectHandle dictionary = stream.getDict();
    dictionary.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
    dictionary.replaceKey("/BitsPerComponent", Integer(1));
    if (shownIsOne) dictionary.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0]"));
    return stream;
}

// The painted copy of a drawn picture. Its samples were decoded to RGB (or to a plain stencil mask), so of
// the original's keys only those that still apply are carried over: optional content, interpolation,
// rendering intent, and its masks painted as the picture was; never its colour space, Decode array or
// colour-key mask, which describe samples it no longer has.
QPDFObjectHandle PaintedStream(QPDF& pdf, const PdfPaintedPicture& painted, QPDFObjectHandle original,
                               std::int32_t pageIndex) {
    QPDFObjectHandle stream = PictureStream(pdf, std::string(painted.Samples.begin(), painted.Samples.end()),
                                            painted.Width, painted.Height);
    QPDFObjectHandle dictionary = stream.getDict();
    if (painted.Stencil) {
        dictionary.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
        dictionary.replaceKey("/BitsPerComponent", Integer(1));
    } else {
        dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        dictionary.replaceKey("/BitsPerComponent", Integer(8));
    }
    QPDFObjectHandle kept = original.isStream() ? original.getDict() : QPDFObjectHandle::newNull();
    if (kept.isDictionary()) {
        for (const char* key : {"/OC", "/Interpolate", "/Intent"})
            if (kept.hasKey(key) && !(painted.Stencil && std::string(key) == "/Intent"))
                dictionary.replaceKey(key, kept.getKey(key));
        if (!painted.Stencil) {
            if (QPDFObjectHandle soft = kept.getKey("/SMask"); soft.isStream())
                dictionary.replaceKey("/SMask", PaintedSoftMask(pdf, soft, painted.Painted, pageIndex));
            else if (QPDFObjectHandle mask = kept.getKey("/Mask"); mask.isStream())
                dictionary.replaceKey("/Mask", PaintedExplicitMask(pdf, mask, painted.Painted, pageIndex));
        }
    }
    if (!painted.Stencil && !painted.Opacity.empty() && !dictionary.hasKey("/SMask") &&
        !dictionary.hasKey("/Mask"))
        dictionary.replaceKey("/SMask", OpacityStream(pdf, painted.Opacity, painted.Width, painted.Height));
    return stream;
}

// A font that only removed text showed would keep the glyphs, and often the text, of what was removed: the
// page's own copy of its font resources names a standard font in its place, which the remaining selections
// of that font (whose size still spaces what follows) draw nothing with.
void ForgetFonts(QPDFPageObjectHelper& page, const std::set<std::string>& unshown) {
    if (unshown.empty()) return;
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return;
    fonts = fonts.shallowCopy();
    resources.replaceKey("/Font", fonts);
    for (const std::string& name : unshown)
        if (fonts.hasKey(name))
            fonts.replaceKey(
                name, QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
}

QPDFObjectHandle PlacedStream(QPDF& pdf, const PdfPlacedPicture& picture) {
    QPDFObjectHandle stream = PictureStream(pdf, std::string(picture.Rgb.begin(), picture.Rgb.end()),
                                            picture.Width, picture.Height);
    stream.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    stream.getDict().replaceKey("/BitsPerComponent", Integer(8));
    if (!picture.Opacity.empty())
        stream.getDict().replaceKey("/SMask",
                                    OpacityStream(pdf, picture.Opacity, picture.Width, picture.Height));
    return stream;
}

}  // namespace

void TagOperations(QPDFPageObjectHelper& page) {
    TagFilter filter;
    std::string content = Filtered(page, filter);
    QPDF* pdf = page.getObjectHandle().getOwningQPDF();
    if (pdf == nullptr) throw std::logic_error("a page without its document");
    SetContent(*pdf, page, std::move(content));
}

void RewriteRedacted(QPDF& pdf, QPDFPageObjectHelper& page, const PdfPageRedaction& redaction,
                     std::int32_t pageIndex) {
    const bool changes = !redaction.Removed.empty() || !redaction.Painted.empty() || !redaction.Fills.empty();
    std::optional<OwnResources> xobjects;
    std::optional<OwnResources> states;
    std::string opaque;
    const auto own = [&](std::optional<OwnResources>& resources, const char* category) -> OwnResources& {
        if (!resources) resources.emplace(page, category);
        return *resources;
    };
    Drawing drawing;
    drawing.Painted = [&](std::int32_t number, const std::string& original) {
        OwnResources& pictures = own(xobjects, "/XObject");
        QPDFObjectHandle drawn = original.empty() ? QPDFObjectHandle::newNull() : pictures.Get(original);
        return pictures.Add(PaintedStream(pdf, redaction.Painted.at(number), drawn, pageIndex));
    };
    drawing.Placed = [&](const PdfPlacedPicture& picture) {
        return own(xobjects, "/XObject").Add(PlacedStream(pdf, picture));
    };
    drawing.Opaque = [&]() {
        if (opaque.empty())
            opaque = own(states, "/ExtGState")
                         .Add(QPDFObjectHandle::parse(
                             "<< /Type /ExtGState /CA 1 /ca 1 /SMask /None /AIS false >>"));
        return opaque;
    };
    RewriteFilter filter(redaction, changes, std::move(drawing));
    // The page's own content inside a save and restore of its own, so that what is drawn above it starts from
    // the default state.
    std::string content = changes ? "q\n" : "";
    try {
        content += Filtered(page, filter);
    } catch (const RedactionRefused&) {
        throw;
    } catch (const std::exception&) {
        Refuse(pageIndex, "its content could not be read.");
    }
    if (changes) ForgetFonts(page, filter.Unshown());
    for (const std::string& above : filter.Above()) content += above;
    for (const PdfRedactionFill& fill : redaction.Fills) {
        const auto channel = [&](int shift) { return Text(((fill.Colour >> shift) & 0xFF) / 255.0); };
        content += "q " + channel(16) + " " + channel(8) + " " + channel(0) + " rg " +
                   Precise(fill.Area.Left) + " " + Precise(fill.Area.Bottom) + " " +
                   Precise(fill.Area.Width()) + " " + Precise(fill.Area.Height()) + " re f Q\n";
    }
    SetContent(pdf, page, std::move(content));
}

}  // namespace vantle::pdfengine
