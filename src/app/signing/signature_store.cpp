#include "app/signing/signature_store.h"

#include <qcoro/qcorofuture.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>

#include "common/base64.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/json.h"
#include "core/filesystem/atomic_file_writer.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;

namespace {

// Three levels hold every value the file has (array, entry, strokes, stroke); deeper nesting is no file of
// ours and is refused before it costs anything.
constexpr int MaxDepth = 8;

[[noreturn]] void WrongKind(const std::string& name) {
    throw JsonException("The signature member \"" + name + "\" has a value of the wrong kind.");
}

// A string member; null makes the field absent.
std::optional<std::string> ReadString(const Json& value, const std::string& name) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) WrongKind(name);
    return value.get<std::string>();
}

// A plain JSON number (a quoted number is none; null is an error for a number).
double ReadNumber(const Json& value, const std::string& name) {
    if (!value.is_number()) WrongKind(name);
    return value.get<double>();
}

std::optional<std::vector<std::vector<double>>> ReadStrokes(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) WrongKind("strokes");
    std::vector<std::vector<double>> strokes;
    strokes.reserve(value.size());
    for (const Json& stroke : value) {
        // A null stroke, which this program never writes, is kept as a stroke without points: the previews
        // and the reader pass over it.
        std::vector<double>& numbers = strokes.emplace_back();
        if (stroke.is_null()) continue;
        if (!stroke.is_array()) WrongKind("strokes");
        numbers.reserve(stroke.size());
        for (const Json& number : stroke) numbers.push_back(ReadNumber(number, "strokes"));
    }
    return strokes;
}

std::optional<std::vector<std::uint8_t>> ReadImage(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) WrongKind("image");
    auto bytes = FromBase64(value.get_ref<const std::string&>());
    if (!bytes) throw JsonException("The signature member \"image\" is not valid Base64.");
    return bytes;
}

// An integer from 0 to 4294967295: no fraction, no exponent form, no sign.
std::uint32_t ReadColor(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(number);
    }
    WrongKind("color");
}

HandSignature ReadEntry(const Json& object) {
    if (!object.is_object()) throw JsonException("A saved signature is not a JSON object.");
    HandSignature entry;
    // Names match exactly; other members are skipped whatever they hold.
    for (const auto& [name, value] : object.items()) {
        if (name == "id")
            entry.Id = ReadString(value, name);
        else if (name == "kind")
            entry.Kind = ReadString(value, name);
        else if (name == "strokes")
            entry.Strokes = ReadStrokes(value);
        else if (name == "width")
            entry.Width = ReadNumber(value, name);
        else if (name == "height")
            entry.Height = ReadNumber(value, name);
        else if (name == "text")
            entry.Text = ReadString(value, name);
        else if (name == "image")
            entry.Image = ReadImage(value);
        else if (name == "color")
            entry.Color = ReadColor(value);
    }
    return entry;
}

Json WriteEntry(const HandSignature& entry) {
    Json object = Json::object();
    if (entry.Id) object["id"] = *entry.Id;
    if (entry.Kind) object["kind"] = *entry.Kind;
    if (entry.Strokes) {
        Json strokes = Json::array();
        for (const auto& stroke : *entry.Strokes) {
            Json numbers = Json::array();
            for (double number : stroke) numbers.push_back(number);
            strokes.push_back(std::move(numbers));
        }
        object["strokes"] = std::move(strokes);
    }
    if (entry.Width != 0) object["width"] = entry.Width;
    if (entry.Height != 0) object["height"] = entry.Height;
    if (entry.Text) object["text"] = *entry.Text;
    if (entry.Image) object["image"] = ToBase64(*entry.Image);
    if (entry.Color != 0) object["color"] = entry.Color;
    return object;
}

// The file's list, or none when it cannot be read as one (missing files included).
std::optional<std::vector<HandSignature>> TryRead(const fs::path& file) {
    // Only a regular file is read: a folder in its place reads as no file, and a pipe would block.
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    try {
        if (fs::file_size(file) > SignatureStore::MaxFileBytes) return std::nullopt;
        return SignatureStore::FromJson(ReadAllBytes(file, SignatureStore::MaxFileBytes));
    } catch (const JsonException&) {
    } catch (const IOException&) {
    } catch (const UnauthorizedAccessException&) {
    } catch (const fs::filesystem_error&) {
    }
    return std::nullopt;
}

void Save(const fs::path& folder, const fs::path& file, const std::string& json) {
    // A file that does not read is moved aside rather than replaced: it may hold signatures that one bad byte
    // hides.
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error)) && fs::is_regular_file(file, error) && !TryRead(file)) {
        fs::rename(file, folder / SignatureStore::BrokenFileName, error);
        if (error)
            ThrowSystemError(error.value(), "Could not move the unreadable '" + file.string() + "' aside");
    }
    AtomicFileWriter::WriteAllText(file, json, true);
}

// Saves run one after another on a thread of their own, in the order they were asked for.
QThreadPool& SaveQueue() {
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool();
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *queue;
}

QCoro::Task<void> AwaitSave(QFuture<void> future, std::shared_ptr<std::exception_ptr> failure) {
    co_await future;
    if (*failure) std::rethrow_exception(*failure);
}

QCoro::Task<void> Failed(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return;
}

}  // namespace

fs::path SignatureStore::FolderIn(const fs::path& dataFolder) {
    return dataFolder / "pdf";
}

std::string SignatureStore::ToJson(const std::vector<HandSignature>& signatures) {
    Json list = Json::array();
    for (const HandSignature& entry : signatures) list.push_back(WriteEntry(entry));
    return WriteJson(list, {.indented = false, .escaping = JsonEscaping::Default});
}

std::vector<HandSignature> SignatureStore::FromJson(std::string_view text) {
    const Json json =
        ParseJson(text, {.allowComments = false, .allowTrailingCommas = false, .maxDepth = MaxDepth});
    std::vector<HandSignature> signatures;
    if (json.is_null()) return signatures;
    if (!json.is_array()) throw JsonException("The saved signatures are not a JSON array.");
    signatures.reserve(json.size());
    for (const Json& entry : json) {
        // A null entry, which this program never writes, stands for nothing.
        if (entry.is_null()) continue;
        signatures.push_back(ReadEntry(entry));
    }
    return signatures;
}

std::vector<HandSignature> SignatureStore::Load() const {
    return TryRead(FilePath()).value_or(std::vector<HandSignature>{});
}

QCoro::Task<void> SignatureStore::SaveAsync(const std::vector<HandSignature>& signatures) const {
    // The folder is made and the list copied and written out before the first suspension, so later changes
    // of the caller's list do not reach this save.
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        try {
            ThrowSystemError(error.value(), "Could not create the folder '" + folder_.string() + "'");
        } catch (...) {
            return Failed(std::current_exception());
        }
    }
    const std::vector<HandSignature> first(
        signatures.begin(), signatures.begin() + std::min<std::size_t>(signatures.size(), Max));
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> saving =
        QtConcurrent::run(&SaveQueue(), [failure, folder = folder_, file = FilePath(), json = ToJson(first)] {
            try {
                Save(folder, file, json);
            } catch (...) {
                *failure = std::current_exception();
            }
        });
    return AwaitSave(std::move(saving), std::move(failure));
}

}  // namespace vantle::pdfvantle
