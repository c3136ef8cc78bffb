// The bridge between blocking work and the main process's coroutines: RunOnPool runs work on Qt's global
// thread pool and resumes the awaiting coroutine on its own thread; WaitFor blocks on a task (tests,
// start-up) with a nested event loop. Exceptions pass through both unchanged (QtConcurrent would wrap foreign
// exceptions, and QCoro::waitFor never returns when a task fails).
#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantle {

namespace detail {

// The outcome travels in a shared slot rather than through QFuture's result store, so that any T works and
// the exception is carried as it is.
template <typename T>
struct PoolOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};

template <typename T>
struct WaitState {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<> DriveToEnd(QCoro::Task<T> task, WaitState<T>* state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

template <typename T>
QCoro::Task<T> AwaitPoolOutcome(QFuture<void> future, std::shared_ptr<PoolOutcome<T>> outcome) {
    co_await future;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace detail

// Starts the work at once (as a hot task) and returns the task that completes with its result. Deliberately not a
// coroutine itself: GCC 12 destroys temporaries that live in a co_await expression twice (a double free once a
// lambda's captures own memory), so no lambda here ever sits in one. Callers keep lambdas out of co_await
// expressions too: name them first, or return RunOnPool(...) from a plain function.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> RunOnPool(F work) {
    using T = std::invoke_result_t<F>;
    auto outcome = std::make_shared<detail::PoolOutcome<T>>();
    QFuture<void> future = QtConcurrent::run([outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    return detail::AwaitPoolOutcome<T>(std::move(future), std::move(outcome));
}

// Blocks until the task ends, running a nested event loop meanwhile; returns its result or rethrows its
// failure.
template <typename T>
T WaitFor(QCoro::Task<T> task) {
    detail::WaitState<T> state;
    auto driver = detail::DriveToEnd(std::move(task), &state);
    if (!state.done) state.loop.exec();
    if (state.error) std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>) return std::move(*state.value);
}

}  // namespace vantle
