/*
 * Loads and saves the workflows and the watch settings as two indented JSON files. Loading is
 * forgiving: a file that is missing, unreadable or malformed gives defaults. Saving turns the
 * objects into text on the calling thread, then a pool thread creates the folder, sets aside an
 * existing file that does not parse and writes the new one. Load, KeepBroken and Save are shared
 * by both files and take the matching reader as a function pointer, so the same rules decide what
 * loads and what counts as broken.
 */
#include "app/batch/workflow_store.h"

#include <system_error>
#include <utility>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/json.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"

namespace vantle::pdfvantle {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void WrongKind(std::string_view name) {
    throw JsonException("The member \"" + std::string(name) + "\" has a value of the wrong kind.");
}

using Reader = PdfBatchJson;

// A null workflow is written as JSON null, which WorkflowFromJson turns back into a null pointer,
// so list positions and an unset watch workflow survive a save.
Json WorkflowToJson(const SavedWorkflow* workflow) {
    if (workflow == nullptr) return nullptr;
    Json json = Json::object();
    json["Name"] = Reader::TextJson(workflow->Name);
    json["Suffix"] = Reader::TextJson(workflow->Suffix);
    if (workflow->Steps) {
        Json steps = Json::array();
        for (const PdfBatchPayload& step : *workflow->Steps) steps.push_back(PdfBatchJson::ToJson(step));
        json["Steps"] = std::move(steps);
    } else {
        json["Steps"] = nullptr;
    }
    return json;
}

// Absent members keep the defaults of SavedWorkflow and unknown ones are passed over. A wrong kind
// anywhere, even deep inside a step, throws and so makes the whole file unreadable to Load.
std::shared_ptr<SavedWorkflow> WorkflowFromJson(const Json& json) {
    if (json.is_null()) return nullptr;
    if (!json.is_object()) WrongKind("Workflow");
    auto workflow = std::make_shared<SavedWorkflow>();
    for (const auto& [name, value] : json.items()) {
        if (name == "Name") {
            workflow->Name = Reader::ReadText(value, name);
        } else if (name == "Suffix") {
            workflow->Suffix = Reader::ReadText(value, name);
        } else if (name == "Steps") {
            if (value.is_null()) {
                workflow->Steps.reset();
                continue;
            }
            if (!value.is_array()) WrongKind(name);
            std::vector<PdfBatchPayload> steps;
            for (const Json& item : value) {
                auto step = PdfBatchJson::FromJson(item);
                // FromJson gives none for a null item, and a step list cannot hold a gap.
                if (!step) WrongKind(name);
                steps.push_back(std::move(*step));
            }
            workflow->Steps = std::move(steps);
        }
    }
    return workflow;
}

const JsonWriteOptions FileOptions{.indented = true, .escaping = JsonEscaping::Default};

// The file's content when it can be read; none when it is missing, unreadable or not a regular file.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::error_code error;
    // Only a regular file is read: a pipe in its place would block the caller.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    // The file can vanish or be locked between the check and the read, so these errors count as no
    // file too.
    try {
        return ReadAllBytes(path);
    } catch (const IOException&) {
    } catch (const UnauthorizedAccessException&) {
    } catch (const fs::filesystem_error&) {
    }
    return std::nullopt;
}

// Treats no file and a malformed one alike, as none. A file holding just null also ends as none,
// because the reader itself returns that.
template <typename T>
std::optional<T> Load(const fs::path& path, std::optional<T> (*read)(std::string_view)) {
    const auto text = ReadFile(path);
    if (!text) return std::nullopt;
    try {
        return read(*text);
    } catch (const JsonException&) {
        return std::nullopt;
    }
}

// A file there that no longer parses is kept beside before the save replaces it.
template <typename T>
void KeepBroken(const fs::path& path, std::optional<T> (*read)(std::string_view)) {
    const auto text = ReadFile(path);
    if (!text) return;
    try {
        // Only whether this throws matters; the parsed result is dropped. A file the reader
        // accepts needs no copy.
        read(*text);
        return;
    } catch (const JsonException&) {
    }
    // The suffix is appended to the full file name, extension included, so the copy lies in the
    // same folder.
    fs::path broken = path;
    broken += WorkflowStore::BrokenSuffix;
    // If this write throws, Save ends before its own write and the broken file stays where it was.
    AtomicFileWriter::WriteAllText(broken, *text, true);
}

template <typename T>
void Save(const fs::path& path, const std::string& json, std::optional<T> (*read)(std::string_view)) {
    std::error_code error;
    // A folder that already exists is no error here, so this can run before each save.
    fs::create_directories(path.parent_path(), error);
    if (error)
        ThrowSystemError(error.value(), "Could not create the folder '" + path.parent_path().string() + "'");
    // Has to run before the write below, which replaces the content it would keep.
    KeepBroken(path, read);
    AtomicFileWriter::WriteAllText(path, json, true);
}

}  // namespace

std::string WorkflowJson::WriteWorkflows(const SavedWorkflowList& workflows) {
    Json json = Json::array();
    for (const auto& workflow : workflows) json.push_back(WorkflowToJson(workflow.get()));
    return WriteJson(json, FileOptions);
}

std::string WorkflowJson::WriteWatch(const WatchSettings& settings) {
    Json json = Json::object();
    json["Enabled"] = settings.Enabled;
    json["Folder"] = Reader::TextJson(settings.Folder);
    json["OutputFolder"] = Reader::TextJson(settings.OutputFolder);
    json["IntervalMinutes"] = settings.IntervalMinutes;
    json["Workflow"] = WorkflowToJson(settings.Workflow.get());
    return WriteJson(json, FileOptions);
}

std::optional<SavedWorkflowList> WorkflowJson::ReadWorkflows(std::string_view text) {
    const Json json = ParseJson(text);
    if (json.is_null()) return std::nullopt;
    if (!json.is_array()) throw JsonException("The saved workflows are not a JSON array.");
    SavedWorkflowList workflows;
    // A null item is kept as a null pointer, so code that walks the list must test each entry.
    for (const Json& item : json) workflows.push_back(WorkflowFromJson(item));
    return workflows;
}

std::optional<WatchSettings> WorkflowJson::ReadWatch(std::string_view text) {
    const Json json = ParseJson(text);
    if (json.is_null()) return std::nullopt;
    if (!json.is_object()) throw JsonException("The watch settings are not a JSON object.");
    WatchSettings settings;
    for (const auto& [name, value] : json.items()) {
        if (name == "Enabled") {
            settings.Enabled = Reader::ReadBool(value, name);
        } else if (name == "Folder") {
            settings.Folder = Reader::ReadText(value, name);
        } else if (name == "OutputFolder") {
            settings.OutputFolder = Reader::ReadText(value, name);
        } else if (name == "IntervalMinutes") {
            settings.IntervalMinutes = Reader::ReadInt32(value, name);
        } else if (name == "Workflow") {
            settings.Workflow = WorkflowFromJson(value);
        }
    }
    return settings;
}

// The caller cannot tell a missing file from a broken one: both give an empty list. The broken
// content is set aside only at the next save.
SavedWorkflowList WorkflowStore::LoadWorkflows() const {
    return Load(WorkflowsPath(), &WorkflowJson::ReadWorkflows).value_or(SavedWorkflowList{});
}

WatchSettings WorkflowStore::LoadWatch() const {
    return Load(WatchPath(), &WorkflowJson::ReadWatch).value_or(WatchSettings{});
}

QCoro::Task<void> WorkflowStore::SaveWorkflowsAsync(const SavedWorkflowList& workflows) const {
    // Written to text here, so the caller may change its objects while the file is written.
    return RunOnPool([path = WorkflowsPath(), json = WorkflowJson::WriteWorkflows(workflows)] {
        Save(path, json, &WorkflowJson::ReadWorkflows);
    });
}

// This is a plain function and not a coroutine, so path and text are complete before it returns.
// The pool work captures only those two values and needs neither the settings nor this store
// afterwards.
QCoro::Task<void> WorkflowStore::SaveWatchAsync(const WatchSettings& settings) const {
    return RunOnPool([path = WatchPath(), json = WorkflowJson::WriteWatch(settings)] {
        Save(path, json, &WorkflowJson::ReadWatch);
    });
}

}  // namespace vantle::pdfvantle
