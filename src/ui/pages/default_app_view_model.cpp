#include "ui/pages/default_app_view_model.h"

#include "ui/shell/shell_state.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

DefaultAppViewModel::DefaultAppViewModel(VantleContext& context, QObject* parent)
    : QObject(parent), context_(&context) {
    const auto state =
        context.State().Get(ShellJsonContext::DefaultAppStateName, ShellJsonContext::DefaultAppState());
    promptDismissed_ = state && state->PromptDismissed;
    Refresh();
}

void DefaultAppViewModel::Refresh() {
    // Without a file-association service there is nothing to ask; the answer stays "not the default".
    if (!context_->FileAssociations().IsSupported()) return;
    bool isDefault = false;
    try {
        isDefault = context_->FileAssociations().IsDefault(context_->Product().DefaultFileType);
    } catch (const std::exception&) {
        return;
    }
    if (isDefault == isDefault_) return;
    isDefault_ = isDefault;
    emit isDefaultChanged();
}

}  // namespace vantle
