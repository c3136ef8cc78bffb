#include "sample_tools.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include "ui/shell/product_module.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/view_registry.h"
#include "ui/themes/qml_engine.h"
#include "ui/tools/test_tools.h"
#include "ui/tools/tool_views.h"
#include "ui/pages/platform_pages.h"

namespace vantle::ui_shot {

namespace {

class ToolModule final : public IProductModule {
public:
    ToolModule() {
        product_.Id = "folvary-toolshot";
        product_.DisplayName = "Folvary";
        product_.Version = ProductVersion{1, 0, 0};
        product_.AccentColor = "#D63B3B";
        product_.IconResourceKey = "Icon.FileDocument";
    }
    const ProductInfo& Product() const override { return product_; }
    std::string StringsAssembly() const override { return {}; }
    std::vector<Migration> Migrations() const override { return {}; }
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override { return {}; }
    std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext& context) override {
        testing::AddToolTestTexts();
        std::vector<std::unique_ptr<PageViewModel>> pages;
        pages.push_back(std::make_unique<ToolHubViewModel>(context, QStringLiteral("test.hub"),
                                                           QStringLiteral("test.hub.title"), QStringLiteral("Icon.Home"),
                                                           QStringLiteral("test.hub.description")));
        auto text = std::make_unique<testing::TextTool>(context);
        text->SetParentPageId(QStringLiteral("test.hub"));
        text_ = text.get();
        pages.push_back(std::move(text));
        auto secret = std::make_unique<testing::SecretTool>(context);
        secret->SetParentPageId(QStringLiteral("test.hub"));
        secret_ = secret.get();
        pages.push_back(std::move(secret));
        pages.push_back(std::make_unique<testing::PlainPage>());
        return pages;
    }

    testing::TextTool* text_ = nullptr;
    testing::SecretTool* secret_ = nullptr;

private:
    ProductInfo product_;
};

class Shot final : public ToolShot {
public:
    Shot(const QString& dataRoot) : module_(std::make_shared<ToolModule>()) {
        context_ = VantleContext::Create(module_, dataRoot.toStdString());
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        PrepareQmlEngine(engine_);
        window_ = std::make_unique<ShellWindow>(engine_);
        window_->Attach(shell_.get());
    }
    ~Shot() override {
        window_.reset();
        shell_.reset();
        context_->Dispose();
    }
    QQuickWindow* Window() override { return window_->Window(); }

    std::shared_ptr<ToolModule> module_;
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    QQmlEngine engine_;
    std::unique_ptr<ShellWindow> window_;
};

}  // namespace

QStringList SampleToolNames() {
    return {"hub", "text", "text-run", "secret", "secret-revealed"};
}

std::unique_ptr<ToolShot> MakeToolShot(const QString& name, const QString& dataRoot) {
    if (!SampleToolNames().contains(name)) return nullptr;
    RegisterPlatformViews(ViewRegistry::Application());
    RegisterToolViews(ViewRegistry::Application());
    auto shot = std::make_unique<Shot>(dataRoot);
    ToolModule& module = *shot->module_;
    ShellViewModel& shell = *shot->shell_;
    if (name == "hub") {
        // A favourite, shown in its own section once the hub is shown again.
        shell.Navigate(QStringLiteral("test.hub"));
        auto* hub = static_cast<ToolHubViewModel*>(shell.SelectedPage());
        hub->ToggleFavorite(*hub->Tiles()[1]);
        shell.Navigate(QStringLiteral("test.text"));
        shell.Navigate(QStringLiteral("test.hub"));
    } else if (name.startsWith("text")) {
        shell.Navigate(QStringLiteral("test.text"));
        if (name == "text-run") {
            module.text_->input->SetText(QStringLiteral("{\"name\": \"Folvary\", \"pages\": [1, 2, 3]}"));
            (void)module.text_->RunAsync([&module] { return module.text_->Format(); }, true);
        }
    } else {
        shell.Navigate(QStringLiteral("test.secret"));
        testing::SecretTool& tool = *module.secret_;
        tool.passphrase->Generate();
        tool.pem->SetText(QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----"));
        tool.key->SetText(tool.pem->Text());
        tool.keyRows->Set({tool.keyRows->Row(QStringLiteral("Algorithm"), QStringLiteral("RSA 2048"),
                                             ToolSeverity::Success),
                           tool.keyRows->Row(QStringLiteral("Passphrase"), tool.passphrase->Text(),
                                             ToolSeverity::Warning, true)},
                          QStringLiteral("2 details"));
        tool.mode->SetHasRun(true);
        if (name == "secret-revealed") {
            tool.passphrase->SetIsRevealed(true);
            tool.pem->SetIsRevealed(true);
            tool.key->SetIsRevealed(true);
        }
    }
    return shot;
}

}  // namespace vantle::ui_shot
