// The fixture of the tool model tests: a real context over a temporary data root and a real shell whose main
// pages are the test tools, a plain page and, when a test asks, hubs; the dialogs are the scripted fake.
#pragma once

#include <QObject>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "core/async.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_model_support.h"
#include "ui/tools/test_tools.h"

namespace vantle::testing {

// Appends the name to the log each time the object raises the signal.
template <typename Object, typename Signal>
void Record(Object& object, Signal signal, const char* name, std::vector<std::string>& log) {
    QObject::connect(&object, signal, &object, [&log, name] { log.push_back(name); });
}

class ToolFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        AddToolTestTexts();
        context_->SetDialogs(dialogs_);
        module_->pages = [this] {
            std::vector<std::unique_ptr<PageViewModel>> pages;
            auto text = std::make_unique<TextTool>(*context_);
            auto secret = std::make_unique<SecretTool>(*context_);
            text_ = text.get();
            secret_ = secret.get();
            pages.push_back(std::move(text));
            pages.push_back(std::move(secret));
            pages.push_back(std::make_unique<PlainPage>());
            for (auto& make : extraPages_) pages.push_back(make());
            return pages;
        };
    }

    TextTool& Text() {
        Shell();
        return *text_;
    }
    SecretTool& Secret() {
        Shell();
        return *secret_;
    }

    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
    std::vector<std::function<std::unique_ptr<PageViewModel>()>> extraPages_;
    TextTool* text_ = nullptr;
    SecretTool* secret_ = nullptr;
};

}  // namespace vantle::testing
