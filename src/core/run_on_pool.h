// Runs blocking work on Qt's global thread pool from a coroutine and resumes the caller on its own thread.
// Any exception the work throws reaches the awaiting coroutine unchanged (QtConcurrent would wrap foreign
// exceptions).
#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantle {

template <typename F>
auto RunOnPool(F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<T>) {
        // Each lambda is named before its co_await: GCC 12 destroys a lambda temporary that lives in a
        // co_await expression twice (a double free once its captures own memory).
        auto job = [work = std::move(work)]() mutable {
            try {
                work();
                return std::exception_ptr{};
            } catch (...) {
                return std::current_exception();
            }
        };
        auto future = QtConcurrent::run(std::move(job));
        std::exception_ptr error = co_await future;
        if (error) std::rethrow_exception(error);
    } else {
        auto job = [work = std::move(work)]() mutable {
            std::pair<std::optional<T>, std::exception_ptr> result;
            try {
                result.first.emplace(work());
            } catch (...) {
                result.second = std::current_exception();
            }
            return result;
        };
        auto future = QtConcurrent::run(std::move(job));
        auto outcome = co_await future;
        if (outcome.second) std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}

}  // namespace vantle
