// The PDF workspace as the platform hosts it: the product's identity, its string tables, its window icon, its
// pages with their views over one PDF worker client that every reader window shares, its shell commands, and
// how PDF worker processes are started. Its other pages and its job handler join as they land.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/worker/pdf_worker_client.h"
#include "ui/shell/product_module.h"

namespace vantle::pdfvantle {

class ComparePageViewModel;
class OrganizerPageViewModel;
class ReaderPageViewModel;
class WelcomePageViewModel;

class PdfModule final : public IProductModule {
public:
    static constexpr const char* ProductId = "pdf-vantle";
    // Where the build puts the product's resources: the string tables and the icon drawn at build time.
    static constexpr const char* StringsResource = ":/folvary/strings";
    static constexpr const char* IconResourcePath = ":/folvary/app.png";
    // Where the kernel shows the running program; the only source of the worker's path.
    static constexpr const char* OwnExecutableLink = "/proc/self/exe";

    PdfModule();

    const ProductInfo& Product() const override { return product_; }
    std::string StringsAssembly() const override { return StringsResource; }
    std::string IconResource() const override { return IconResourcePath; }
    std::vector<Migration> Migrations() const override { return {}; }
    // The batch job handler, with its own worker client made from the worker starter of this moment.
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override;
    // The welcome page, the reader, the organizer, the batch page and the compare page (last), in the
    // "nav.workspace" group, over one worker client made with the
    // current WorkerStarter.
    std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext& context) override;
    void RegisterViews(ViewRegistry& views) override;
    // The product's shell commands; InvalidOperationException before CreatePages.
    std::vector<std::unique_ptr<ShellCommand>> CreateCommands(VantleContext& context) override;

    // The starter every worker client of the product uses, taken by a client when it is made. At first
    // DefaultWorkerStarter(); PrestartWorker replaces it. Safe from any thread.
    static pdfengine::PdfWorkerStarter WorkerStarter();
    static void SetWorkerStarter(pdfengine::PdfWorkerStarter starter);
    // A starter that runs this executable in worker mode.
    static pdfengine::PdfWorkerStarter DefaultWorkerStarter();
    // The same with the link to read this program's path from (tests point it elsewhere). The path is read
    // now; when it cannot be, every call of the starter fails with PdfWorkerException, and nothing is
    // looked up on the search path.
    static pdfengine::PdfWorkerStarter DefaultWorkerStarter(const std::filesystem::path& ownExecutableLink);
    // Starts one PDF worker while the UI is being built and hands it to the first client that asks; later
    // calls of WorkerStarter start new workers as before. A worker that cannot be started changes nothing.
    static void PrestartWorker();

    // The primary reader, the welcome page and the organizer; null before CreatePages.
    ReaderPageViewModel* Reader() const { return reader_; }
    WelcomePageViewModel* Welcome() const { return welcome_; }
    OrganizerPageViewModel* Organizer() const { return organizer_; }
    // The compare page; null before CreatePages.
    ComparePageViewModel* Compare() const { return compare_; }

private:
    ProductInfo product_;
    std::shared_ptr<pdfengine::PdfWorkerClient> worker_;
    ReaderPageViewModel* reader_ = nullptr;
    WelcomePageViewModel* welcome_ = nullptr;
    OrganizerPageViewModel* organizer_ = nullptr;
    ComparePageViewModel* compare_ = nullptr;
};

}  // namespace vantle::pdfvantle
