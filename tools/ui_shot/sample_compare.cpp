/*
 * Puts the compare page into a working shell window so that it can be captured. MakeCompareShot
 * builds the module, context, shell and window in one object, opens the page and, when it has both
 * paths, runs the comparison before returning. The page belongs to the module while the window
 * shows it through the shell, so the order of construction and teardown matters.
 */
#include "sample_compare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/compare/compare_page_view_model.h"
#include "app/pdf_module.h"
#include "core/async.h"
#include "engine/worker/pdf_worker_client.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/view_registry.h"
#include "ui/themes/qml_engine.h"

namespace vantle::ui_shot {
namespace {

using vantle::pdfvantle::ComparePageViewModel;
using vantle::pdfvantle::PdfModule;

class CompareShot final : public ToolShot {
public:
    CompareShot(const QString& dataRoot, const QString& workerProgram)
        : module_(std::make_shared<PdfModule>()) {
        // Set on the class and not on module_, so the starter holds for the whole process.
        PdfModule::SetWorkerStarter(
            pdfengine::PdfWorkerClient::ProcessStarter(workerProgram.toStdString(), {}));
        RegisterPlatformViews(ViewRegistry::Application());
        module_->RegisterViews(ViewRegistry::Application());
        context_ = VantleContext::Create(module_, dataRoot.toStdString());
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        PrepareQmlEngine(engine_);
        window_ = std::make_unique<ShellWindow>(engine_);
        window_->Attach(shell_.get());
    }
    // The page closes first, while its module and context still work. The rest goes in reverse
    // order of creation, because the window was given a raw pointer to the shell, and the shell
    // one to the context.
    ~CompareShot() override {
        if (ComparePageViewModel* page = module_->Compare()) WaitFor(page->CloseAsync());
        window_.reset();
        shell_.reset();
        context_->Dispose();
    }
    QQuickWindow* Window() override { return window_->Window(); }

    std::shared_ptr<PdfModule> module_;
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    QQmlEngine engine_;
    std::unique_ptr<ShellWindow> window_;
};

}  // namespace

std::unique_ptr<ToolShot> MakeCompareShot(const QString& dataRoot, const QString& workerProgram,
                                          const QString& original, const QString& changed) {
    auto shot = std::make_unique<CompareShot>(dataRoot, workerProgram);
    ComparePageViewModel* page = shot->module_->Compare();
    shot->shell_->Navigate(page->Id());
    // One path alone starts no comparison.
    if (original.isEmpty() || changed.isEmpty()) return shot;
    page->SetOriginalPath(original);
    page->SetChangedPath(changed);
    WaitFor(page->CompareAsync());
    QElapsedTimer waited;
    waited.start();
    // The page can still be busy after CompareAsync ends, so events are pumped until it settles.
    // After 30 seconds the shot is returned as it stands.
    while (page->IsShowing() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return shot;
}

}  // namespace vantle::ui_shot
