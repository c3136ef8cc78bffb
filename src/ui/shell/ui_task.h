// Tasks started from the UI (a command, a drop, a timer) run on by themselves. A failure that ends such a
// task must not end the program: it goes to the safety net the host installs, which logs it and tells the
// user. Out-of-memory is not caught.
#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <utility>

namespace vantle {

using UiFailureHandler = std::function<void(const std::exception& failure)>;

// Installs the safety net; an empty handler restores the default, which writes the failure to Qt's warning
// output.
void SetUiFailureHandler(UiFailureHandler handler);

// Hands a failure that did not end the action to the safety net, as if a task had ended with it.
void ReportUiFailure(const std::exception& failure);

// Lets the task run to its end; a std::exception it ends with goes to the safety net.
void StartUiTask(QCoro::Task<> task);

// The same for a task whose result nobody waits for.
template <typename T>
void StartUiTask(QCoro::Task<T> task) {
    StartUiTask([](QCoro::Task<T> running) -> QCoro::Task<> { co_await std::move(running); }(std::move(task)));
}

}  // namespace vantle
