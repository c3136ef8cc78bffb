/*
 * Wires the PDF pages into the shell and decides how their worker process is started. CreatePages
 * builds the view models around a shared worker client and connects the reader's requests to the
 * organizer and compare pages; CreateCommands then builds shell commands on the reader and
 * organizer it left behind, so it has to run second. The starter for workers is process-wide state
 * behind a mutex, read by WorkerStarter and replaced by SetWorkerStarter. PrestartWorker swaps in
 * a starter that gives a worker launched early to the first caller, so it helps only clients
 * created after it.
 */
#include "app/pdf_module.h"

#include <QPointer>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

#include "app/batch/batch_page.h"
#include "app/batch/pdf_batch_job.h"
#include "app/compare/compare_page_view_model.h"
#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/welcome/welcome_page_view_model.h"
#include "common/errors.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/view_registry.h"

namespace vantle::pdfvantle {

using pdfengine::PdfWorkerClient;
using pdfengine::PdfWorkerConnection;
using pdfengine::PdfWorkerException;
using pdfengine::PdfWorkerStarter;

namespace {

std::mutex& StarterMutex() {
    static std::mutex mutex;
    return mutex;
}

// Call with StarterMutex held, because the reference gives direct access to the shared starter.
// The default is built on the first call, under that same lock, so DefaultWorkerStarter must not
// lock the mutex itself: std::mutex is not recursive and the thread would block on itself.
PdfWorkerStarter& CurrentStarter() {
    static PdfWorkerStarter starter = PdfModule::DefaultWorkerStarter();
    return starter;
}

// The worker started early, handed out once. The flag decides who takes it, so two clients asking at the
// same moment never share one worker; the winner moves the connection out, and nothing here keeps the
// worker alive after that.
struct Prestarted {
    // Empty again once the first caller has moved it out.
    PdfWorkerConnection Kept;
    // The starter in force before the early start; requests after the first go to it.
    PdfWorkerStarter Previous;
    std::atomic<int> HandedOut{0};
};

// One document of the reader given to the organizer, which navigates to itself once it holds the pages.
QCoro::Task<> OrganizeAsync(QPointer<OrganizerPageViewModel> organizer, QString path, QString name) {
    // The path and name are parameters by value, so the coroutine keeps its own copies after the
    // signal handler has returned. The organizer can be gone by now, in which case the request is
    // dropped.
    if (!organizer) co_return;
    QStringList paths;
    paths.append(path);
    QStringList names;
    names.append(name);
    co_await organizer->AddFilesAsync(std::move(paths), true, std::move(names));
}

}  // namespace

PdfModule::PdfModule() {
    product_.Id = ProductId;
    product_.DisplayName = "Folvary";
    product_.Version =
        ProductVersion{FOLVARY_VERSION_MAJOR, FOLVARY_VERSION_MINOR, FOLVARY_VERSION_PATCH, -1};
    product_.AccentColor = "#D63B3B";
    product_.Website = "https://folvary.app";
    product_.IconResourceKey = "Icon.FileDocument";
    product_.TaglineKey = "pdf.windowTagline";
    product_.DefaultFileType = ".pdf";
    product_.AppName = "folvary";
}

// The caller owns the returned pages; reader_, organizer_, welcome_ and compare_ are plain
// pointers into them. They stay valid when the unique_ptrs are moved into the vector, since the
// objects themselves do not move, but they dangle once the caller destroys the pages.
std::vector<std::unique_ptr<PageViewModel>> PdfModule::CreatePages(VantleContext& context) {
    // One client for the reader and every reader window; batch jobs start clients of their own.
    worker_ = PdfWorkerClient::Create(WorkerStarter());
    auto reader = std::make_unique<ReaderPageViewModel>(&context, worker_, false);
    reader_ = reader.get();
    auto organizer = std::make_unique<OrganizerPageViewModel>(&context, worker_, reader_);
    organizer_ = organizer.get();
    // The reader hands a document to the organizer and goes on; the organizer shows itself once it holds it.
    QObject::connect(reader_, &ReaderPageViewModel::organizeRequested, organizer_,
                     [organizer = organizer_](const QString& workingPath, const QString& fileName) {
                         // The raw pointer becomes a QPointer in this call, so the coroutine can
                         // tell when the organizer is destroyed. With organizer_ as the receiver,
                         // Qt also drops the connection when that page goes.
                         StartUiTask(OrganizeAsync(organizer, workingPath, fileName));
                     });
    auto welcome = std::make_unique<WelcomePageViewModel>(&context, reader_);
    welcome_ = welcome.get();
    welcome_->SetOrganizer(organizer_);

    std::vector<std::unique_ptr<PageViewModel>> pages;
    pages.push_back(std::move(welcome));
    pages.push_back(std::move(reader));
    pages.push_back(std::move(organizer));
    pages.push_back(std::make_unique<BatchPageViewModel>(&context));
    // The compare page comes last; the reader's compare request hands it the file and brings it forward.
    auto compare = std::make_unique<ComparePageViewModel>(&context, worker_);
    compare_ = compare.get();
    VantleContext* services = &context;
    QObject::connect(reader_, &ReaderPageViewModel::compareRequested, compare_,
                     [services, page = compare_](const QString& path) {
                         page->SetOriginalPath(path);
                         // The file is set before the page is shown. The shell is asked for when
                         // the signal arrives, not when the pages are built, and without one the
                         // path is still set.
                         if (ShellViewModel* shell = services->Shell()) shell->Navigate(page->Id());
                     });
    pages.push_back(std::move(compare));
    // Runs after the last push_back so that no page misses the group; a page added below this loop
    // would have none.
    for (auto& page : pages) page->SetNavigationGroupKey(QStringLiteral("nav.workspace"));
    return pages;
}

// Pairs each view model type from CreatePages with its QML file. A new page type needs an entry in
// both places.
void PdfModule::RegisterViews(ViewRegistry& views) {
    views.Register<WelcomePageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/welcome/WelcomePageView.qml")));
    views.Register<ReaderPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
    views.Register<OrganizerPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/organizer/OrganizerPageView.qml")));
    views.Register<BatchPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/batch/BatchPageView.qml")));
    views.Register<ComparePageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/compare/ComparePageView.qml")));
}

// ---- Shell commands ----

std::vector<std::unique_ptr<ShellCommand>> PdfModule::CreateCommands(VantleContext& context) {
    // The shared lambda below uses the reader without a check while the list is built, so this
    // test has to come first.
    if (reader_ == nullptr) throw InvalidOperationException("Pages must be created before commands.");
    QPointer<ReaderPageViewModel> reader(reader_);
    VantleContext* services = &context;
    // The own rows bring the reader forward first, then run the reader's action; they are always enabled
    // and leave the decision to the reader.
    auto showReader = [services, reader] {
        if (ShellViewModel* shell = services->Shell(); shell != nullptr && reader) shell->Navigate(reader->Id());
    };
    // The command keeps the bare pointer to the name and reads it when it runs, so pass string
    // literals; a temporary buffer would be gone by then.
    auto showThen = [showReader, reader](const char* name) {
        return std::make_shared<Command>([showReader, reader, name](const QVariant&) {
            showReader();
            if (reader) reader->CommandNamed(name)->Execute();
        });
    };
    auto showThenAwait = [showReader, reader](const char* name) {
        return std::make_shared<AsyncCommand>([showReader, reader, name](QVariant) -> QCoro::Task<> {
            showReader();
            // The wrapper must return a task even when the reader is gone, so it returns one from
            // an empty coroutine that has nothing to do.
            if (!reader) return []() -> QCoro::Task<> { co_return; }();
            // The cast is unchecked: a name given to showThenAwait must belong to an AsyncCommand
            // of the reader. Synchronous ones such as PresentCommand go through showThen.
            return static_cast<AsyncCommand*>(reader->CommandNamed(name))->ExecuteAsync();
        });
    };
    // Uses the reader's command directly, so running it does not bring the reader page forward.
    auto shared = [reader](const char* name) { return reader->SharedCommand(name); };

    std::vector<std::unique_ptr<ShellCommand>> commands;
    // A gesture of nullopt lists the command without a keyboard shortcut.
    auto add = [&commands](const char* id, const char* titleKey, std::shared_ptr<Command> command,
                           std::optional<QString> gesture) {
        commands.push_back(std::make_unique<ShellCommand>(QString::fromLatin1(id), QString::fromLatin1(titleKey),
                                                          std::move(command), std::move(gesture)));
    };
    add("pdf.new", "pdf.create.title", showThenAwait("NewDocumentCommand"), QStringLiteral("Ctrl+N"));
    add("pdf.open", "pdf.cmd.open", showThenAwait("OpenCommand"), QStringLiteral("Ctrl+O"));
    add("pdf.close", "pdf.cmd.close", shared("CloseCurrentCommand"), QStringLiteral("Ctrl+W"));
    add("pdf.find", "pdf.cmd.find", std::make_shared<Command>([showReader, reader](const QVariant&) {
            showReader();
            if (reader) reader->FocusSearch();
        }),
        QStringLiteral("Ctrl+F"));
    add("pdf.findNext", "pdf.cmd.findNext", shared("FindNextCommand"), QStringLiteral("F3"));
    add("pdf.findPrevious", "pdf.cmd.findPrevious", shared("FindPreviousCommand"), QStringLiteral("Shift+F3"));
    add("pdf.zoomIn", "pdf.cmd.zoomIn", shared("ZoomInCommand"), QStringLiteral("Ctrl+OemPlus"));
    add("pdf.zoomOut", "pdf.cmd.zoomOut", shared("ZoomOutCommand"), QStringLiteral("Ctrl+OemMinus"));
    add("pdf.actualSize", "pdf.cmd.actualSize", shared("ActualSizeCommand"), QStringLiteral("Ctrl+D1"));
    add("pdf.fitWidth", "pdf.cmd.fitWidth", shared("FitWidthCommand"), QStringLiteral("Ctrl+D2"));
    add("pdf.fitPage", "pdf.cmd.fitPage", shared("FitPageCommand"), QStringLiteral("Ctrl+D0"));
    add("pdf.rotate", "pdf.cmd.rotate", shared("RotateClockwiseCommand"), QStringLiteral("Ctrl+Shift+OemPlus"));
    add("pdf.rotateBack", "pdf.cmd.rotateBack", shared("RotateCounterclockwiseCommand"),
        QStringLiteral("Ctrl+Shift+OemMinus"));
    add("pdf.goToPage", "pdf.cmd.goToPage", shared("GoToPageCommand"), QStringLiteral("Ctrl+G"));
    add("pdf.firstPage", "pdf.cmd.firstPage", shared("FirstPageCommand"), QStringLiteral("Ctrl+Home"));
    add("pdf.lastPage", "pdf.cmd.lastPage", shared("LastPageCommand"), QStringLiteral("Ctrl+End"));
    add("pdf.thumbnails", "pdf.cmd.thumbnails", shared("ToggleThumbnailsCommand"), QStringLiteral("F4"));
    add("pdf.properties", "pdf.cmd.properties", shared("TogglePropertiesCommand"), QStringLiteral("Ctrl+D"));
    add("pdf.copy", "pdf.cmd.copy", shared("CopyCommand"), QStringLiteral("Ctrl+C"));
    add("pdf.selectPage", "pdf.cmd.selectPage", shared("SelectPageCommand"), QStringLiteral("Ctrl+A"));
    add("pdf.print", "pdf.cmd.print", shared("PrintCommand"), QStringLiteral("Ctrl+P"));
    add("pdf.history", "pdf.cmd.history", showThenAwait("ShowHistoryCommand"), std::nullopt);
    add("pdf.present", "pdf.cmd.present", showThen("PresentCommand"), QStringLiteral("F5"));
    add("pdf.singlePage", "pdf.cmd.singlePage", shared("ToggleSinglePageCommand"), std::nullopt);
    QPointer<OrganizerPageViewModel> organizer(organizer_);
    // Only switches to the organizer page; pdf.organizeCurrent below runs the reader's own command
    // instead.
    add("pdf.organize", "pdf.cmd.organize", std::make_shared<Command>([services, organizer](const QVariant&) {
            if (ShellViewModel* shell = services->Shell(); shell != nullptr && organizer)
                shell->Navigate(organizer->Id());
        }),
        std::nullopt);
    add("pdf.organizeCurrent", "pdf.cmd.organizeCurrent", shared("OrganizeCurrentCommand"), std::nullopt);
    add("pdf.bookmarks", "pdf.cmd.bookmarks", showThen("ShowBookmarksCommand"), std::nullopt);
    return commands;
}

// ---- Worker start ----

PdfWorkerStarter PdfModule::WorkerStarter() {
    // Returns a copy and releases the lock before the caller runs it, so a slow process start does
    // not hold up other threads, and a starter may itself call back into these functions.
    std::lock_guard lock(StarterMutex());
    return CurrentStarter();
}

// Affects later calls of WorkerStarter; whoever already took a copy keeps the old starter. An
// empty starter is refused here rather than failing at the first worker start.
void PdfModule::SetWorkerStarter(PdfWorkerStarter starter) {
    if (!starter) throw ArgumentNullException("starter");
    std::lock_guard lock(StarterMutex());
    CurrentStarter() = std::move(starter);
}

PdfWorkerStarter PdfModule::DefaultWorkerStarter() {
    return DefaultWorkerStarter(OwnExecutableLink);
}

PdfWorkerStarter PdfModule::DefaultWorkerStarter(const std::filesystem::path& ownExecutableLink) {
    // Only the kernel's own record of this program will do: a bare program name would be looked up on the
    // search path, and whatever program of that name came first would be handed documents and passwords.
    std::error_code error;
    // The link is read once, when the starter is made, and the path is reused for every start. The
    // error_code overload reports a failed read without throwing.
    const std::filesystem::path self = std::filesystem::read_symlink(ownExecutableLink, error);
    if (error || self.empty() || !self.is_absolute()) {
        // The failure is put off: making the starter succeeds, and the exception comes when a
        // worker is asked for, where callers already expect start errors.
        return []() -> PdfWorkerConnection {
            throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        };
    }
    const PdfWorkerStarter start = PdfWorkerClient::ProcessStarter(self.string(), {});
    // A program that cannot be started is the worker's failure to start, whatever the process layer says.
    return [start]() -> PdfWorkerConnection {
        try {
            return start();
        } catch (const PdfWorkerException&) {
            // Stands before the broader VantleException handler so that a worker exception keeps
            // its own message instead of becoming NotStarted.
            throw;
        } catch (const VantleException&) {
            throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        } catch (const std::system_error&) {
            throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        }
    };
}

// Any failure leaves the current starter in place. On success, with three later requests, the
// first receives the waiting connection and the second and third each start a worker through
// Previous. Calling this again before the first request takes the waiting worker out of the
// earlier wrapper rather than starting another.
void PdfModule::PrestartWorker() {
    auto state = std::make_shared<Prestarted>();
    state->Previous = WorkerStarter();
    try {
        state->Kept = state->Previous();
    } catch (const VantleException&) {
        // The first client starts its worker on demand instead.
        return;
    } catch (const std::system_error&) {
        return;
    }
    // A connection needs both directions to be usable. An incomplete one is disposed of here, as
    // nobody else will hold it.
    if (!state->Kept.ToWorker || !state->Kept.FromWorker) {
        if (state->Kept.Lifetime) state->Kept.Lifetime->Dispose();
        return;
    }
    SetWorkerStarter([state]() -> PdfWorkerConnection {
        // The atomic exchange returns 0 to exactly one caller, so just one thread touches Kept.
        // The lambda's shared_ptr keeps the state alive for all copies of the starter.
        if (state->HandedOut.exchange(1) == 0) return std::exchange(state->Kept, {});
        return state->Previous();
    });
}

// The job gets the starter in force at this moment, so a starter set later does not reach it.
std::vector<std::shared_ptr<IJobHandler>> PdfModule::CreateJobHandlers() {
    return {std::make_shared<PdfBatchJob>(WorkerStarter())};
}

}  // namespace vantle::pdfvantle
