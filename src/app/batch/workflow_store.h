// Saved workflows and the folder-watch settings, kept as "workflows.json" and "watch.json" in one folder
// (the data folder's "pdf"). Every load reads the file afresh and gives the defaults for a file that is
// missing or cannot be read; every save replaces the whole file atomically. A file that does not parse is
// kept beside as "<name>.broken" by the save that replaces it, so a damaged file never takes the user's
// workflows away silently.
#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/batch/pdf_batch_payload.h"

namespace vantle::pdfvantle {

// A named list of steps; shared by reference between the page's lists and the watch settings.
class SavedWorkflow : public QObject {
    Q_OBJECT

public:
    explicit SavedWorkflow(QObject* parent = nullptr) : QObject(parent) {}

    // What a list shows for it.
    Q_INVOKABLE QString toString() const { return QString::fromStdString(Name.value_or(std::string())); }

    // A member read as JSON null stays absent (written back as null).
    std::optional<std::string> Name = std::string();
    std::optional<std::string> Suffix = std::string();
    std::optional<std::vector<PdfBatchPayload>> Steps = std::vector<PdfBatchPayload>();
};

struct WatchSettings {
    bool Enabled = false;
    std::optional<std::string> Folder = std::string();
    std::optional<std::string> OutputFolder = std::string();
    std::int32_t IntervalMinutes = 5;  // the page keeps it within 1..1440; not checked here
    std::shared_ptr<SavedWorkflow> Workflow = std::make_shared<SavedWorkflow>();
};

using SavedWorkflowList = std::vector<std::shared_ptr<SavedWorkflow>>;

// The files' JSON: indented, the records' member names as they stand, the payloads of steps as the batch
// payload writes them, every text outside printable ASCII escaped.
class WorkflowJson {
public:
    WorkflowJson() = delete;

    static std::string WriteWorkflows(const SavedWorkflowList& workflows);
    static std::string WriteWatch(const WatchSettings& settings);
    // JsonException for anything that is not such a file (comments, trailing commas, a number written as a
    // string, an unknown action name, nesting past 64 levels). The literal null gives none.
    static std::optional<SavedWorkflowList> ReadWorkflows(std::string_view text);
    static std::optional<WatchSettings> ReadWatch(std::string_view text);
};

class WorkflowStore {
public:
    static constexpr const char* WorkflowsFileName = "workflows.json";
    static constexpr const char* WatchFileName = "watch.json";
    static constexpr const char* BrokenSuffix = ".broken";

    // Keeps the folder; touches nothing on disk.
    explicit WorkflowStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The store folder of a product data folder: data, "pdf".
    static std::filesystem::path FolderIn(const std::filesystem::path& dataFolder) {
        return dataFolder / "pdf";
    }

    std::filesystem::path WorkflowsPath() const { return folder_ / WorkflowsFileName; }
    std::filesystem::path WatchPath() const { return folder_ / WatchFileName; }

    // Never fails for a missing, unreadable or malformed file: an empty list, or the default settings.
    SavedWorkflowList LoadWorkflows() const;
    WatchSettings LoadWatch() const;

    // Create the folder and replace the file atomically; on failure the previous file is untouched and no
    // temporary file is left. Fail with the file system's error.
    QCoro::Task<void> SaveWorkflowsAsync(const SavedWorkflowList& workflows) const;
    QCoro::Task<void> SaveWatchAsync(const WatchSettings& settings) const;

private:
    std::filesystem::path folder_;
};

}  // namespace vantle::pdfvantle
