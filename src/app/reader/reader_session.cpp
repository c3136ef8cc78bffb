// The reader's session ("pdf.session": the primary reader's tabs, reopened at start-up) and its ribbon state
// ("pdf.ribbon", shared by every reader window), with their JSON contracts.
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/app.h"
#include "app/reader/reader_page_view_model.h"
#include "common/errors.h"
#include "storage/state_json.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using Session = ReaderPageViewModel::Session;
using SessionTab = ReaderPageViewModel::SessionTab;
using RibbonState = ReaderPageViewModel::RibbonState;

// ---- JSON contracts ----

namespace {

using namespace state_json;

// A missing text is written as null and read back as the empty text.
std::string ReadText(const Json& value, const char* name) {
    if (value.is_null()) return {};
    if (!value.is_string()) WrongKind(name);
    return value.get<std::string>();
}

// Width leaves the switch by break and shares the last return, so a value outside the three modes
// is also written as "Width", the same fallback ReadFit uses.
const char* FitName(FitMode mode) {
    switch (mode) {
        case FitMode::None:
            return "None";
        case FitMode::Page:
            return "Page";
        case FitMode::Width:
            break;
    }
    return "Width";
}

// By name (in any letter case) or by number. A name or number that is no mode reads as Width, the default
// the tab opens with, so one odd value does not cost the whole session.
FitMode ReadFit(const Json& value) {
    if (value.is_string()) {
        // Trimmed and compared without case, so " page " still reads as Page.
        const QString name = QString::fromStdString(value.get<std::string>()).trimmed();
        if (name.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0) return FitMode::None;
        if (name.compare(QStringLiteral("Page"), Qt::CaseInsensitive) == 0) return FitMode::Page;
        return FitMode::Width;
    }
    if (value.is_number_integer()) {
        // Read as 64 bits so that a large number is not cut down to a valid mode: 4294967298 would
        // become 2 in 32 bits, but here it reads as Width. A number with a fraction part, such as
        // 2.0, is no integer and goes to WrongKind.
        const auto number = value.get<std::int64_t>();
        if (number == 0) return FitMode::None;
        if (number == 2) return FitMode::Page;
        return FitMode::Width;
    }
    WrongKind("fit");
}

// The names written here must match those ReadSessionTab compares with. It skips names it does not
// know, so a rename on one side loses the value without an error.
Json WriteSessionTab(const SessionTab& tab) {
    Json json = Json::object();
    json["path"] = tab.Path;
    json["page"] = tab.Page;
    // JSON carries no NaN or infinity; such a zoom is stored as the default.
    json["zoom"] = std::isfinite(tab.Zoom) ? tab.Zoom : 1.0;
    json["fit"] = FitName(tab.Fit);
    json["rotation"] = tab.Rotation;
    json["pinned"] = tab.Pinned;
    return json;
}

// Starts from a default tab and overwrites only what the object holds, so a row without "pinned"
// still reads. A value of the wrong kind is not skipped: it ends the read of the whole session.
SessionTab ReadSessionTab(const Json& json) {
    SessionTab tab;
    for (const auto& [name, value] : RequireObject(json).items()) {
        if (name == "path")
            tab.Path = ReadText(value, "path");
        else if (name == "page")
            tab.Page = ReadInt32(value, "page");
        else if (name == "zoom")
            tab.Zoom = ReadDouble(value, "zoom");
        else if (name == "fit")
            tab.Fit = ReadFit(value);
        else if (name == "rotation")
            tab.Rotation = ReadInt32(value, "rotation");
        else if (name == "pinned")
            tab.Pinned = ReadBool(value, "pinned");
    }
    return tab;
}

Json WriteSession(const Session& session) {
    Json json = Json::object();
    Json tabs = Json::array();
    for (const SessionTab& tab : session.Tabs) tabs.push_back(WriteSessionTab(tab));
    json["tabs"] = std::move(tabs);
    json["selected"] = session.Selected;
    return json;
}

Session ReadSession(const Json& json) {
    Session session;
    for (const auto& [name, value] : RequireObject(json).items()) {
        if (name == "tabs") {
            session.Tabs.clear();
            // A null list counts as an empty one; the loop goes on, so "selected" is still read.
            if (value.is_null()) continue;
            if (!value.is_array()) WrongKind("tabs");
            for (const Json& entry : value) session.Tabs.push_back(ReadSessionTab(entry));
        } else if (name == "selected") {
            // The range is not checked here. RestoreSessionAsync only compares the number with tab
            // positions, so one outside the list selects nothing.
            session.Selected = ReadInt32(value, "selected");
        }
    }
    return session;
}

Json WriteRibbonState(const RibbonState& state) {
    Json json = Json::object();
    json["tab"] = state.Tab;
    json["collapsed"] = state.Collapsed;
    return json;
}

RibbonState ReadRibbonState(const Json& json) {
    RibbonState state;
    for (const auto& [name, value] : RequireObject(json).items()) {
        if (name == "tab")
            state.Tab = ReadInt32(value, "tab");
        else if (name == "collapsed")
            state.Collapsed = ReadBool(value, "collapsed");
    }
    return state;
}

// Takes the storage options as they are and changes the indentation alone, so these rows otherwise
// follow the same write settings as the rest of the storage.
JsonWriteOptions Compact() {
    JsonWriteOptions options = CreateStorageJsonOptions().Write;
    options.indented = false;
    return options;
}

}  // namespace

const JsonContract<Session>& PdfVantleJsonContext::Session() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The type needs its class name in front because inside this method plain Session
    // means the method itself.
    static const JsonContract<ReaderPageViewModel::Session> contract{WriteSession, ReadSession, Compact()};
    return contract;
}

const JsonContract<SessionTab>& PdfVantleJsonContext::SessionTab() {
    static const JsonContract<ReaderPageViewModel::SessionTab> contract{WriteSessionTab, ReadSessionTab,
                                                                        Compact()};
    return contract;
}

const JsonContract<RibbonState>& PdfVantleJsonContext::RibbonState() {
    static const JsonContract<ReaderPageViewModel::RibbonState> contract{WriteRibbonState, ReadRibbonState,
                                                                         Compact()};
    return contract;
}

// ---- Session ----

void ReaderPageViewModel::SaveSession() {
    // Until RestoreSessionAsync has set the flag, saves are dropped. Otherwise a save made while
    // the tabs are still opening would replace the stored list with a half-restored one.
    if (!sessionLoaded_) return;
    Session session;
    for (QObject* item : documents_->Items()) {
        const auto* tab = static_cast<const PdfTabViewModel*>(item);
        // The values follow the order of SessionTab's fields; a field added in the middle there
        // must be added here at the same place.
        session.Tabs.push_back({tab->Path().toStdString(), tab->CurrentPage(), tab->Zoom(), tab->GetFitMode(),
                                tab->Rotation(), tab->IsPinned()});
    }
    const int selected = documents_->IndexOf(selectedDocument_.data());
    // With no selected document in the list, the first position is stored, so the value is never
    // negative.
    session.Selected = selected < 0 ? 0 : selected;
    context_->State().Set(SessionKey, session, PdfVantleJsonContext::Session());
}

// No row gives nullopt without a message; a row that cannot be read is reported and then also
// gives nullopt. The caller therefore needs no error handling of its own.
std::optional<Session> ReaderPageViewModel::ReadSession() {
    StateStore& state = context_->State();
    if (!state.Contains(SessionKey)) return std::nullopt;
    try {
        const std::optional<Json> json = state.GetJson(SessionKey);
        if (!json) throw JsonException("The stored reader session is not JSON.");
        return PdfVantleJsonContext::Session().Read(*json);
    } catch (const nlohmann::json::exception& failure) {
        ReportUiFailure(
            JsonException(std::string("The stored reader session cannot be read: ") + failure.what()));
    } catch (const JsonException& failure) {
        ReportUiFailure(failure);
    }
    return std::nullopt;
}

QCoro::Task<> ReaderPageViewModel::RestoreSessionAsync() {
    QPointer<ReaderPageViewModel> self(this);
    // A session that cannot be read counts as none; the start-up goes on, so the start-up files still open,
    // hand-offs still arrive and the row is written again.
    std::optional<Session> session;
    // With the setting off the row is not even read, and the SaveSession at the end replaces it
    // with the tabs open by then.
    if (context_->Settings().Current().RestoreWorkspace) session = ReadSession();

    if (session) {
        QPointer<PdfTabViewModel> chosen;
        for (std::size_t i = 0; i < session->Tabs.size(); ++i) {
            const SessionTab stored = session->Tabs[i];
            std::error_code error;
            // The overload with an error code does not throw, so a path that cannot be checked is
            // skipped like a missing file and the remaining tabs still open.
            if (stored.Path.empty() || !std::filesystem::exists(stored.Path, error)) continue;
            PdfTabViewModel* opened =
                co_await OpenPathAsync(QString::fromStdString(stored.Path), stored.Page, false);
            // The view model can be destroyed while a file opens, so self is checked after each
            // wait before a member is touched.
            if (!self) co_return;
            if (opened == nullptr) continue;
            if (stored.Rotation != 0) opened->Rotate(stored.Rotation);
            opened->SetIsPinned(stored.Pinned);
            // For Page and Width the zoom is worked out anew and the stored number is ignored;
            // only with None does a stored 1.5 come back as 1.5.
            if (stored.Fit != FitMode::None)
                opened->ApplyZoom(stored.Fit, true, opened->FitZoom(stored.Fit));
            else
                opened->ApplyZoom(FitMode::None, true, stored.Zoom);
            opened->GoToPage(stored.Page);
            // Compares the position in the stored list, not the count of opened tabs. With tabs A,
            // B, C and Selected 1, B is still chosen when A is missing.
            if (static_cast<std::int64_t>(i) == session->Selected) chosen = opened;
        }
        if (chosen) SetSelectedDocument(chosen);
    }

    // Set only after the stored tabs and the selection are back, and before the start-up files
    // open, so from here on saves take effect.
    sessionLoaded_ = true;

    QStringList files;
    for (const std::string& file : StartupArguments::Files()) files.append(QString::fromStdString(file));
    if (!files.isEmpty()) {
        co_await OpenFilesAsync(files);
        if (!self) co_return;
    }

    // Subscribed after the start-up files have opened, so a hand-off does not run in between them.
    // The callback holds a QPointer and does nothing once the view model is gone.
    openFilesSubscription_ = context_->SubscribeOpenFilesRequested(
        [self](VantleContext&, const std::vector<std::string>& requested) {
            if (self) self->OnOpenFilesRequested(requested);
        });

    SaveSession();
    startupDone_ = true;
}

void ReaderPageViewModel::OnOpenFilesRequested(const std::vector<std::string>& files) {
    QStringList paths;
    for (const std::string& file : files) paths.append(QString::fromStdString(file));
    // The pointer and the list are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, while the lambda object with its captures is gone when this statement
    // ends, possibly before the files are open.
    StartUiTask([](QPointer<ReaderPageViewModel> self, QStringList list) -> QCoro::Task<> {
        if (self) co_await self->OpenFilesAsync(std::move(list));
    }(QPointer<ReaderPageViewModel>(this), std::move(paths)));
}

// ---- Ribbon ----

void ReaderPageViewModel::LoadRibbon() {
    try {
        if (std::optional<RibbonState> state =
                context_->State().Get(RibbonStateKey, PdfVantleJsonContext::RibbonState())) {
            // A stored tab outside the range moves to the nearest end, so -3 becomes 0. As
            // ribbonLoaded_ is still false, the two setters neither write the row back nor open a
            // collapsed ribbon.
            SetRibbonTab(std::clamp(state->Tab, 0, MaxRestoredRibbonTab));
            SetRibbonCollapsed(state->Collapsed);
        }
    } catch (const std::exception& failure) {
        logger_.LogWarning(failure, "The ribbon state could not be read");
    }
    // Set after a failed read too, so the defaults stay in use and the next change is saved.
    ribbonLoaded_ = true;
}

void ReaderPageViewModel::SaveRibbon() {
    if (!ribbonLoaded_) return;
    context_->State().Set(RibbonStateKey, RibbonState{ribbonTab_, ribbonCollapsed_},
                          PdfVantleJsonContext::RibbonState());
}

void ReaderPageViewModel::SetRibbonTab(int value) {
    if (ribbonTab_ == value) return;
    // Stored before the ribbon is opened, because SetRibbonCollapsed saves both values and would
    // otherwise write the old tab.
    ribbonTab_ = value;
    // Choosing a tab opens a collapsed ribbon.
    if (ribbonCollapsed_ && ribbonLoaded_) SetRibbonCollapsed(false);
    SaveRibbon();
    emit ribbonTabChanged();
}

void ReaderPageViewModel::SetRibbonCollapsed(bool value) {
    // An unchanged value neither writes the row nor emits the signal, so a binding that sets the
    // value back does not loop.
    if (ribbonCollapsed_ == value) return;
    ribbonCollapsed_ = value;
    SaveRibbon();
    emit ribbonCollapsedChanged();
}

}  // namespace vantle::pdfvantle
