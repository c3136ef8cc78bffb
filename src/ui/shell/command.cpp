/*
 * Wraps callbacks as commands that views can bind to, either run directly or as one coroutine at a
 * time. AsyncCommand::Execute passes ExecuteAsync to StartUiTask, and both test running_, which
 * SetRunning changes and announces.
 */
#include "ui/shell/command.h"

#include "ui/shell/ui_task.h"

namespace vantle {

Command::Command(ExecuteFunction execute, CanExecuteFunction canExecute, QObject* parent)
    : QObject(parent), execute_(std::move(execute)), canExecute_(std::move(canExecute)) {}

bool Command::CanExecute(const QVariant& parameter) const {
    return !canExecute_ || canExecute_(parameter);
}

void Command::Execute(const QVariant& parameter) {
    if (execute_) execute_(parameter);
}

AsyncCommand::AsyncCommand(TaskFunction run, CanExecuteFunction canExecute, QObject* parent)
    : Command(parent), run_(std::move(run)), check_(std::move(canExecute)) {}

bool AsyncCommand::CanExecute(const QVariant& parameter) const {
    return !running_ && (!check_ || check_(parameter));
}

void AsyncCommand::Execute(const QVariant& parameter) {
    if (running_) return;
    StartUiTask(ExecuteAsync(parameter));
}

QCoro::Task<> AsyncCommand::ExecuteAsync(QVariant parameter) {
    if (running_ || !run_) co_return;
    SetRunning(true);
    try {
        auto running = run_(parameter);
        co_await running;
    } catch (...) {
        // Without this reset a failed task would leave running_ true, so CanExecute would stay
        // false and later starts would be ignored. The exception still goes on to whoever awaits.
        SetRunning(false);
        throw;
    }
    SetRunning(false);
}

void AsyncCommand::SetRunning(bool value) {
    if (running_ == value) return;
    running_ = value;
    emit runningChanged();
    emit canExecuteChanged();
}

}  // namespace vantle
