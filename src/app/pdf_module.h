// The PDF workspace as the platform hosts it: the product's identity, its string tables, its window icon and
// the reader page with its view, over one PDF worker client that every reader window shares. Its other pages,
// commands, job handler and worker pre-start join as they land.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/worker/pdf_worker_client.h"
#include "ui/shell/product_module.h"

namespace vantle::pdfvantle {

class ReaderPageViewModel;

class PdfModule final : public IProductModule {
public:
    static constexpr const char* ProductId = "pdf-vantle";
    // Where the build puts the product's resources: the string tables and the icon drawn at build time.
    static constexpr const char* StringsResource = ":/folvary/strings";
    static constexpr const char* IconResourcePath = ":/folvary/app.png";

    PdfModule();

    const ProductInfo& Product() const override { return product_; }
    std::string StringsAssembly() const override { return StringsResource; }
    std::string IconResource() const override { return IconResourcePath; }
    std::vector<Migration> Migrations() const override { return {}; }
    // The batch job handler, with its own worker client made from the worker starter of this moment.
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override;
    // The reader, in the "nav.workspace" group.
    std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext& context) override;
    void RegisterViews(ViewRegistry& views) override;

    // A starter that runs this executable in worker mode.
    static pdfengine::PdfWorkerStarter DefaultWorkerStarter();
    // The primary reader; null before CreatePages.
    ReaderPageViewModel* Reader() const { return reader_; }

    // Starts one PDF worker while the UI is being built, for the first document to use. There is no worker
    // client in this build yet, so there is nothing to start.
    static void PrestartWorker() {}

private:
    ProductInfo product_;
    std::shared_ptr<pdfengine::PdfWorkerClient> worker_;
    ReaderPageViewModel* reader_ = nullptr;
};

}  // namespace vantle::pdfvantle
