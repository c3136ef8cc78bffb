// The PDF workspace as the platform hosts it: the product's identity, its string tables and its window icon.
// Its pages, views, commands, job handler and worker start join as they land.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/shell/product_module.h"

namespace vantle::pdfvantle {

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
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override { return {}; }

    // Starts one PDF worker while the UI is being built, for the first document to use. There is no worker
    // client in this build yet, so there is nothing to start.
    static void PrestartWorker() {}

private:
    ProductInfo product_;
};

}  // namespace vantle::pdfvantle
