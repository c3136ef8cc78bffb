// A subscription to the current localizer's change notices that ends with its owner, so that no notice ever
// reaches an object that is gone.
#pragma once

#include <memory>
#include <string_view>

#include "localization/localizer.h"

namespace vantle {

class LocalizerSubscription {
public:
    LocalizerSubscription() = default;
    explicit LocalizerSubscription(Localizer::PropertyChangedHandler handler)
        : localizer_(Localizer::Current()), id_(localizer_->Subscribe(std::move(handler))) {}
    ~LocalizerSubscription() {
        if (localizer_) localizer_->Unsubscribe(id_);
    }
    LocalizerSubscription(const LocalizerSubscription&) = delete;
    LocalizerSubscription& operator=(const LocalizerSubscription&) = delete;

private:
    std::shared_ptr<Localizer> localizer_;
    int id_ = 0;
};

// The notice that every text may have changed; names are compared by content.
inline bool IsTextsChanged(std::string_view propertyName) {
    return propertyName == "Item[]";
}

}  // namespace vantle
