/*
 * Keeps one settings record in memory and in step with its JSON row in the database. Text from the
 * row, from another database file or from an import goes through Deserialize, which parses it,
 * upgrades old keys and normalises the result. Update, RestoreDefaults and both imports end in
 * Save, which writes the row first, then replaces the record under gate_ and emits Changed last.
 * Load fills the record without a signal, so Current returns defaults until one of the two has
 * run.
 */
#include "storage/settings_service.h"

#include <fstream>

#include "common/utf.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"
#include "storage/settings_table.h"

namespace vantle {

namespace fs = std::filesystem;

namespace {

// Joins four bytes at a time into one code point; one to three bytes left over at the end are
// dropped.
std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string text;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // The step through unsigned char keeps a byte such as 0xFF from being sign-extended into
        // the upper bits of the code point.
        auto b = [&](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k]));
        };
        // Big-endian 00 01 F6 00 gives 0x1F600; the little-endian form of the same character is 00
        // F6 01 00.
        char32_t c = bigEndian ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3))
                               : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
        AppendUtf8(text, c);
    }
    return text;
}

// Collects all units before converting, because a character above U+FFFF is spread over two of
// them. An odd last byte is dropped.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        // The byte order only swaps the two offsets: 41 00 in little-endian and 00 41 in
        // big-endian both give lo = 0x41, hi = 0 and the unit 0x0041.
        auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        units.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return Utf16ToUtf8(units);
}

}  // namespace

SettingsService::SettingsService(VantleDatabase& database, StorageLogSink logger, QObject* parent)
    : QObject(parent), database_(&database), logger_(std::move(logger)) {
    // Qt needs the type registered to carry it in a queued Changed signal, as happens when the
    // receiver lives in another thread.
    qRegisterMetaType<vantle::AppSettings>();
}

AppSettings SettingsService::Current() const {
    std::lock_guard lock(gate_);
    return current_;
}

std::optional<std::string> SettingsService::LoadError() const {
    std::lock_guard lock(gate_);
    return loadError_;
}

AppSettings SettingsService::Load() {
    std::optional<std::string> text;
    {
        // The block ends the connection's life before the text is parsed and the logger is called.
        auto connection = database_->Open();
        text = ReadSettingsRow(connection, Section);
    }
    AppSettings settings;
    std::optional<std::string> problem;
    if (text) {
        try {
            settings = Deserialize(*text);
        } catch (const InvalidDataException& e) {
            // A damaged settings row must not keep the application from starting: the defaults serve until
            // the user saves again, and the start-up reports what happened.
            std::string detail = e.what();
            // Deserialize nests the underlying parser or conversion error in its own general
            // message; both texts are joined here so that the log and LoadError name the actual
            // cause.
            try {
                std::rethrow_if_nested(e);
            } catch (const std::exception& inner) {
                detail += " ";
                detail += inner.what();
            }
            problem = detail;
            if (logger_)
                logger_(StorageLogLevel::Warning, "Settings could not be read; the defaults are used",
                        detail);
            settings = AppSettings{};
        }
    }
    // The gate is taken only after parsing and logging, so a logger that calls Current or
    // LoadError does not block on it.
    std::lock_guard lock(gate_);
    current_ = settings;
    loadError_ = problem;
    return settings;
}

AppSettings SettingsService::Peek(const std::filesystem::path& databaseFile) {
    try {
        if (!std::filesystem::exists(databaseFile)) return AppSettings{};
        SqliteOpenOptions options;
        options.dataSource = databaseFile;
        options.mode = SqliteOpenMode::ReadOnly;
        // An unpooled connection is closed on return, so no handle to this file stays behind in
        // the process-wide pool.
        options.pooling = false;
        // A read-only connection on a database in write-ahead mode would create the -wal and -shm files. When
        // they are absent everything is in the main file and no one has it open for writing, so the file is
        // read as immutable and nothing is created; otherwise they exist already and the usual reader
        // applies.
        auto sidecar = [&](const char* suffix) {
            return std::filesystem::exists(fs::path(databaseFile) += suffix);
        };
        // A -journal file counts too: it may hold the pages needed to undo an interrupted write,
        // and an immutable read would ignore it.
        options.immutable = !sidecar("-wal") && !sidecar("-shm") && !sidecar("-journal");
        auto connection = SqliteConnection::Open(options);
        auto text = ReadSettingsRow(connection, Section);
        return text ? Deserialize(*text) : AppSettings{};
    } catch (const SqliteException&) {
    } catch (const InvalidDataException&) {
    } catch (const IOException&) {
    } catch (const UnauthorizedAccessException&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
    return AppSettings{};
}

// Works in a fixed order: a database error leaves by exception before the record is touched, and a
// successful save also clears the load error.
void SettingsService::Save(const AppSettings& settings) {
    AppSettings normalized = settings.Normalize();
    UpsertSettingsRow(*database_, Section, Serialize(normalized));
    {
        std::lock_guard lock(gate_);
        current_ = normalized;
        loadError_.reset();
    }
    // Emitted after the gate is released: a directly connected slot may call Current, which would
    // deadlock on the non-recursive mutex if it were still held.
    emit Changed(normalized);
}

// The function receives a copy of the record and runs without the gate held; if it throws, nothing
// is saved.
void SettingsService::Update(const std::function<AppSettings(const AppSettings&)>& change) {
    if (!change) throw ArgumentNullException("change");
    Save(change(Current()));
}

void SettingsService::RestoreDefaults() {
    Save(AppSettings{});
}

std::string SettingsService::Serialize(const AppSettings& settings) {
    return WriteJson(AppSettingsToJson(settings), CreateJsonOptions().Write);
}

// A missing or null version, or one below 1, marks the earlier format; from 1 upwards the object
// is left as it is. Running it again therefore changes nothing.
void SettingsService::Migrate(Json& object) {
    auto version = object.find("schemaVersion");
    if (version != object.end() && !version->is_null()) {
        if (!version->is_number_integer()) throw JsonException("The schema version must be an integer.");
        // Unsigned values are compared as unsigned, since one above the signed 64-bit range could
        // turn negative and be mistaken for an old version.
        if (version->is_number_unsigned() ? version->get<std::uint64_t>() >= 1
                                          : version->get<std::int64_t>() >= 1)
            return;
    }
    auto concurrency = object.find("concurrency");
    if (concurrency != object.end() && !concurrency->is_null()) {
        auto max = object.find("maxConcurrentJobs");
        // A value already stored under the new key wins: concurrency 4 beside maxConcurrentJobs 8
        // keeps 8, while concurrency 4 alone, or beside a null, becomes maxConcurrentJobs 4.
        if (max == object.end() || max->is_null()) object["maxConcurrentJobs"] = *concurrency;
    }
    object.erase("concurrency");
    object["schemaVersion"] = 1;
}

AppSettings SettingsService::Deserialize(std::string_view text) {
    const std::string invalid = "The settings file is not valid JSON.";
    Json document;
    try {
        document = ParseJson(text, CreateJsonOptions().Read);
    } catch (const std::exception&) {
        // The nested exception still matches a handler for InvalidDataException, which Load and
        // Peek rely on.
        std::throw_with_nested(InvalidDataException(invalid));
    }
    // Checked between the two try blocks so that this message reaches the caller as it is, not
    // wrapped in the general one.
    if (!document.is_object()) throw InvalidDataException("Settings must be a JSON object.");
    try {
        Migrate(document);
        return AppSettingsFromJson(document).Normalize();
    } catch (const std::exception&) {
        std::throw_with_nested(InvalidDataException(invalid));
    }
}

std::string SettingsService::ReadSettingsFile(const std::filesystem::path& path, std::stop_token stop) {
    std::error_code error;
    // A directory or other non-regular file gets size 0 here and is refused by the test that
    // follows.
    auto size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error)
                                                              : std::uintmax_t{0};
    if (error || !std::filesystem::is_regular_file(path) || size > MaxImportBytes)
        throw InvalidDataException("The settings file is missing or too large.");

    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("Cannot read the settings file: " + path.string());
    std::string bytes;
    char buffer[64 * 1024];
    while (in) {
        // Cancellation is noticed between blocks of 64 KiB, not within a read.
        if (stop.stop_requested()) throw OperationCanceledException();
        in.read(buffer, sizeof buffer);
        // The last read is usually short and sets the end-of-file state; gcount still gives its
        // bytes, so they are kept before the loop ends.
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > MaxImportBytes)  // the file grew after the size check
            throw InvalidDataException("The settings file is missing or too large.");
    }
    if (in.bad()) throw IOException("Cannot read the settings file: " + path.string());

    auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    // The UTF-32 marks come before the UTF-16 ones because FF FE 00 00 also begins with FF FE.
    // Their length is given explicitly, since a plain literal would end at its first zero byte.
    if (starts(std::string_view("\xFF\xFE\x00\x00", 4)))
        return DecodeUtf32(std::string_view(bytes).substr(4), false);
    if (starts(std::string_view("\x00\x00\xFE\xFF", 4)))
        return DecodeUtf32(std::string_view(bytes).substr(4), true);
    if (starts("\xFF\xFE")) return DecodeUtf16(std::string_view(bytes).substr(2), false);
    if (starts("\xFE\xFF")) return DecodeUtf16(std::string_view(bytes).substr(2), true);
    return bytes;
}

// Deserialize throws before Save is reached, so a bad file leaves both the row and the record
// alone.
AppSettings SettingsService::Import(const std::filesystem::path& path, std::stop_token stop) {
    AppSettings settings = Deserialize(ReadSettingsFile(path, stop));
    Save(settings);
    return settings.Normalize();
}

QCoro::Task<AppSettings> SettingsService::ImportAsync(std::filesystem::path path, std::stop_token stop) {
    // Every object is named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto read = [path, stop] { return ReadSettingsFile(path, stop); };
    auto reading = RunOnPool(std::move(read));
    std::string text = co_await reading;
    AppSettings settings = Deserialize(text);
    // Saved on the awaiting thread, so Changed arrives where the import was started.
    Save(settings);
    co_return settings.Normalize();
}

void SettingsService::Export(const std::filesystem::path& path, std::stop_token stop) const {
    AtomicFileWriter::WriteAllText(path, Serialize(Current()), true, stop);
}

// Not a coroutine itself: the record is serialised during the call, so saves made while the file
// is being written do not alter the exported text.
QCoro::Task<void> SettingsService::ExportAsync(std::filesystem::path path, std::stop_token stop) const {
    return AtomicFileWriter::WriteAllTextAsync(std::move(path), Serialize(Current()), true, std::move(stop));
}

}  // namespace vantle
