// Runs blocking work on Qt's global thread pool from a coroutine and resumes the caller on its own thread. Any
// exception the work throws reaches the awaiting coroutine unchanged (QtConcurrent would wrap foreign exceptions).
#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace vantle {

template <typename F>
auto RunOnPool(F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<T>) {
        std::exception_ptr error = co_await QtConcurrent::run([work = std::move(work)]() mutable {
            try {
                work();
                return std::exception_ptr{};
            } catch (...) {
                return std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
    } else {
        auto outcome = co_await QtConcurrent::run([work = std::move(work)]() mutable {
            std::pair<std::optional<T>, std::exception_ptr> result;
            try {
                result.first.emplace(work());
            } catch (...) {
                result.second = std::current_exception();
            }
            return result;
        });
        if (outcome.second) std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}

}  // namespace vantle
