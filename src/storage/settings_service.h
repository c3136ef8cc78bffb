// Loads, normalises, saves, exports and imports the settings row "app", and announces every save.
#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/settings/app_settings.h"
#include "storage/json_options.h"
#include "storage/storage_log.h"
#include "storage/vantle_database.h"

namespace vantle {

class SettingsService : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view Section = "app";
    static constexpr std::uintmax_t MaxImportBytes = 1048576;

    explicit SettingsService(VantleDatabase& database, StorageLogSink logger = {}, QObject* parent = nullptr);

    // The current record; the defaults until Load.
    AppSettings Current() const;

    // Reads the row; the defaults when there is none. A row that cannot be read (bad JSON, a value of the
    // wrong type) does not stop the start-up: it is logged, the defaults are used and LoadError() describes
    // it until the next successful Load or Save. Database errors pass on. Does not announce a change.
    AppSettings Load();

    // Why the last Load fell back to the defaults; absent when it did not.
    std::optional<std::string> LoadError() const;

    // The settings stored in a database file, read without a service: read-only, unpooled, no migration,
    // nothing created. The defaults when the file is missing, and on SQLite, data, I/O or access failures.
    static AppSettings Peek(const std::filesystem::path& databaseFile);

    // Normalises, writes the row, makes the record current and emits Changed on the calling thread. Database
    // errors pass on; then Current is unchanged and nothing is announced.
    void Save(const AppSettings& settings);
    void Update(const std::function<AppSettings(const AppSettings&)>& change);
    void RestoreDefaults();

    // Writes the current settings JSON through the atomic writer, replacing an existing file.
    void Export(const std::filesystem::path& path, std::stop_token stop = {}) const;
    QCoro::Task<void> ExportAsync(std::filesystem::path path, std::stop_token stop = {}) const;

    // Reads, checks, migrates and saves a file's settings and returns the normalised record.
    // InvalidDataException "The settings file is missing or too large." (absent, or above 1 MiB), "Settings
    // must be a JSON object." or "The settings file is not valid JSON."; I/O errors as they are. Nothing is
    // saved on failure.
    AppSettings Import(const std::filesystem::path& path, std::stop_token stop = {});
    QCoro::Task<AppSettings> ImportAsync(std::filesystem::path path, std::stop_token stop = {});

    // The settings JSON of a record, and a normalised record from a JSON text (errors as for Import).
    static std::string Serialize(const AppSettings& settings);
    static AppSettings Deserialize(std::string_view text);
    // Upgrades a settings object of the earlier format in place ("concurrency" -> "maxConcurrentJobs").
    static void Migrate(Json& object);

    static JsonSerializerOptions CreateJsonOptions() { return CreateStorageJsonOptions(); }
    // The theme travels by name; our settings serializer always does that, so the options are the same.
    static JsonSerializerOptions CreateSettingsOptions() { return CreateStorageJsonOptions(); }

    // The text of a settings file with its byte-order mark honoured; the size limit and the missing-file
    // check of Import come first.
    static std::string ReadSettingsFile(const std::filesystem::path& path, std::stop_token stop);

signals:
    void Changed(const vantle::AppSettings& settings);

private:
    VantleDatabase* database_;
    StorageLogSink logger_;
    mutable std::mutex gate_;
    AppSettings current_;
    std::optional<std::string> loadError_;
};

}  // namespace vantle
