#include "app/pdf_module.h"

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

#include "app/batch/pdf_batch_job.h"
#include "app/reader/reader_page_view_model.h"
#include "common/errors.h"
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

PdfWorkerStarter& CurrentStarter() {
    static PdfWorkerStarter starter = PdfModule::DefaultWorkerStarter();
    return starter;
}

// The worker started early, handed out once. The flag decides who takes it, so two clients asking at the
// same moment never share one worker; the winner moves the connection out, and nothing here keeps the
// worker alive after that.
struct Prestarted {
    PdfWorkerConnection Kept;
    PdfWorkerStarter Previous;
    std::atomic<int> HandedOut{0};
};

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

std::vector<std::unique_ptr<PageViewModel>> PdfModule::CreatePages(VantleContext& context) {
    // One client for the reader and every reader window; batch jobs start clients of their own.
    worker_ = PdfWorkerClient::Create(WorkerStarter());
    auto reader = std::make_unique<ReaderPageViewModel>(&context, worker_, false);
    reader->SetNavigationGroupKey(QStringLiteral("nav.workspace"));
    reader_ = reader.get();
    std::vector<std::unique_ptr<PageViewModel>> pages;
    pages.push_back(std::move(reader));
    return pages;
}

void PdfModule::RegisterViews(ViewRegistry& views) {
    views.Register<ReaderPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
}

// ---- Worker start ----

PdfWorkerStarter PdfModule::WorkerStarter() {
    std::lock_guard lock(StarterMutex());
    return CurrentStarter();
}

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
    const std::filesystem::path self = std::filesystem::read_symlink(ownExecutableLink, error);
    if (error || self.empty() || !self.is_absolute()) {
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
            throw;
        } catch (const VantleException&) {
            throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        } catch (const std::system_error&) {
            throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        }
    };
}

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
    if (!state->Kept.ToWorker || !state->Kept.FromWorker) {
        if (state->Kept.Lifetime) state->Kept.Lifetime->Dispose();
        return;
    }
    SetWorkerStarter([state]() -> PdfWorkerConnection {
        if (state->HandedOut.exchange(1) == 0) return std::exchange(state->Kept, {});
        return state->Previous();
    });
}

std::vector<std::shared_ptr<IJobHandler>> PdfModule::CreateJobHandlers() {
    return {std::make_shared<PdfBatchJob>(WorkerStarter())};
}

}  // namespace vantle::pdfvantle
