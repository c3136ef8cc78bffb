#include "app/pdf_module.h"

#include <QCoreApplication>
#include <QtGlobal>

#include "app/batch/pdf_batch_job.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/view_registry.h"

namespace vantle::pdfvantle {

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
    worker_ = pdfengine::PdfWorkerClient::Create(DefaultWorkerStarter());
    auto reader = std::make_unique<ReaderPageViewModel>(&context, worker_, false);
    reader->SetNavigationGroupKey(QStringLiteral("nav.workspace"));
    reader_ = reader.get();
    std::vector<std::unique_ptr<PageViewModel>> pages;
    pages.push_back(std::move(reader));
    return pages;
}

void PdfModule::RegisterViews(ViewRegistry& views) {
    views.Register<ReaderPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/ReaderPageView.qml")));
}

pdfengine::PdfWorkerStarter PdfModule::DefaultWorkerStarter() {
    return pdfengine::PdfWorkerClient::ProcessStarter(QCoreApplication::applicationFilePath().toStdString(),
                                                      {});
}

std::vector<std::shared_ptr<IJobHandler>> PdfModule::CreateJobHandlers() {
    return {std::make_shared<PdfBatchJob>(DefaultWorkerStarter())};
}

}  // namespace vantle::pdfvantle
