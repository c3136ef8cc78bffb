/*
 * Wraps each started task in a coroutine that catches the std::exception it ends with and passes
 * it to one process-wide handler.
 */
#include "ui/shell/ui_task.h"

#include <QtGlobal>
#include <new>

namespace vantle {
namespace {

UiFailureHandler& Handler() {
    static UiFailureHandler handler;
    return handler;
}

QCoro::Task<> Guard(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception too, so this clause must come before the general one.
        throw;
    } catch (const std::exception& failure) {
        ReportUiFailure(failure);
    }
}

}  // namespace

void ReportUiFailure(const std::exception& failure) {
    if (Handler())
        Handler()(failure);
    else
        qWarning("Unhandled exception in a UI action (the app kept running): %s", failure.what());
}

void SetUiFailureHandler(UiFailureHandler handler) {
    Handler() = std::move(handler);
}

void StartUiTask(QCoro::Task<> task) {
    Guard(std::move(task));
}

}  // namespace vantle
