// The default-application prompt's model, as far as the shell uses it: whether the user dismissed the prompt
// (kept in the state store) and whether the program is the default application for the product's file type.
// On systems without a file-association service it never claims to be the default and Refresh does nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace vantle {

class VantleContext;

class DefaultAppViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The prompt's model comes from the context.")
    Q_PROPERTY(bool isDefault READ IsDefault NOTIFY isDefaultChanged)
    Q_PROPERTY(bool promptDismissed READ PromptDismissed CONSTANT)

public:
    explicit DefaultAppViewModel(VantleContext& context, QObject* parent = nullptr);

    bool IsDefault() const { return isDefault_; }
    bool PromptDismissed() const { return promptDismissed_; }

    // Re-reads whether the program is the default application, when the platform can tell; never fails.
    void Refresh();

signals:
    void isDefaultChanged();

private:
    VantleContext* context_;
    bool isDefault_ = false;
    bool promptDismissed_ = false;
};

}  // namespace vantle
