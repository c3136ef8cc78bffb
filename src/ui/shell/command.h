// The commands that views bind to: execute and can-execute with one optional parameter, and an "enabled"
// property that follows can-execute. AsyncCommand runs a task, exposes "running" and refuses to start again
// while it runs. Both belong to the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace vantle {

class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from their view models.")
    Q_PROPERTY(bool enabled READ Enabled NOTIFY canExecuteChanged)

public:
    using ExecuteFunction = std::function<void(const QVariant&)>;
    using CanExecuteFunction = std::function<bool(const QVariant&)>;

    explicit Command(ExecuteFunction execute, CanExecuteFunction canExecute = {}, QObject* parent = nullptr);

    virtual bool CanExecute(const QVariant& parameter = {}) const;
    // Runs without asking CanExecute; failures reach the caller.
    virtual void Execute(const QVariant& parameter = {});
    bool Enabled() const { return CanExecute(); }
    // Tells bindings that CanExecute may answer differently now.
    void RaiseCanExecuteChanged() { emit canExecuteChanged(); }

    Q_INVOKABLE bool canExecute(const QVariant& parameter = {}) const { return CanExecute(parameter); }
    Q_INVOKABLE void execute(const QVariant& parameter = {}) { Execute(parameter); }

signals:
    void canExecuteChanged();

protected:
    Command(QObject* parent) : QObject(parent) {}

private:
    ExecuteFunction execute_;
    CanExecuteFunction canExecute_;
};

class AsyncCommand : public Command {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from their view models.")
    Q_PROPERTY(bool running READ IsRunning NOTIFY runningChanged)

public:
    using TaskFunction = std::function<QCoro::Task<>(QVariant)>;

    explicit AsyncCommand(TaskFunction run, CanExecuteFunction canExecute = {}, QObject* parent = nullptr);

    bool IsRunning() const { return running_; }
    // False while running, and whenever the given check says no.
    bool CanExecute(const QVariant& parameter = {}) const override;
    // Starts the task through StartUiTask; nothing while one runs.
    void Execute(const QVariant& parameter = {}) override;
    // The same for a caller that awaits the end; failures pass to the awaiting caller.
    QCoro::Task<> ExecuteAsync(QVariant parameter = {});

signals:
    void runningChanged();

private:
    void SetRunning(bool value);

    TaskFunction run_;
    CanExecuteFunction check_;
    bool running_ = false;
};

// A command owned elsewhere (a view model that outlives the holder), shared without taking ownership: for
// the places that keep commands as shared pointers, such as notification actions.
inline std::shared_ptr<Command> Borrow(Command* command) {
    return std::shared_ptr<Command>(std::shared_ptr<void>(), command);
}

}  // namespace vantle
