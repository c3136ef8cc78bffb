/*
 * Turns log messages, exceptions and C++ types into text, and fans log entries out to the loggers
 * of several providers. LoggerFactory asks its providers for a logger per category and wraps the
 * results in a CompositeLogger, which applies the factory's minimum level before each inner
 * logger's own check. A composite keeps the loggers gathered when it was created, so a provider
 * added later reaches only loggers created after it.
 */
#include "core/diagnostics/logging.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

#include "common/json.h"

namespace vantle {

std::string_view LogLevelCode(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "TRC";
        case LogLevel::Debug:
            return "DBG";
        case LogLevel::Information:
            return "INF";
        case LogLevel::Warning:
            return "WRN";
        case LogLevel::Error:
            return "ERR";
        case LogLevel::Critical:
            return "CRT";
        default:
            return "---";
    }
}

std::string ToLogText(double value) {
    // NaN and the infinities have no JSON number form, so they get their names before
    // FormatJsonNumber is reached.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return FormatJsonNumber(value);
}

std::string FormatLogMessage(const LogState& state) {
    const std::string_view text = state.messageTemplate;
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            if (i + 1 < text.size() && text[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            const std::size_t close = text.find('}', i + 1);
            // An opening brace that is never closed ends the scan: the rest of the template is
            // copied as written.
            if (close == std::string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            // Arguments are matched by position, not by name. With the single argument "a.txt",
            // "Opened {Path} in {Elapsed} ms" becomes "Opened a.txt in {Elapsed} ms".
            if (next < state.arguments.size()) {
                out += state.arguments[next];
            } else {
                out.append(text.substr(i, close - i + 1));
            }
            ++next;
            i = close;
        } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out += '}';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DemangleTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) return type.name();
    std::string name(demangled);
    // __cxa_demangle allocates its result with malloc, so it must go back through free, not
    // delete.
    std::free(demangled);
    return name;
}

std::string CategoryNameOf(const std::type_info& type) {
    // Template arguments are left out: "vantle::Cache<int>" logs as "vantle::Cache".
    std::string name = DemangleTypeName(type);
    std::string out;
    int depth = 0;
    for (char c : name) {
        // The depth rises before the copy test and falls after it, so both brackets are dropped
        // with their contents: "A<B<int>>::C" gives "A::C".
        if (c == '<') ++depth;
        if (depth == 0) out += c;
        if (c == '>' && depth > 0) --depth;
    }
    return out;
}

namespace {

void AppendNested(std::string& out, const std::exception& exception) {
    try {
        // Does nothing when the exception carries no nested one, which ends the recursion.
        std::rethrow_if_nested(exception);
    } catch (const std::exception& inner) {
        out += "\n ---> ";
        out += DemangleTypeName(typeid(inner));
        out += ": ";
        out += inner.what();
        AppendNested(out, inner);
    } catch (...) {
        out += "\n ---> (non-standard exception)";
    }
}

}  // namespace

std::string DescribeException(const std::exception& exception) {
    std::string out = DemangleTypeName(typeid(exception));
    out += ": ";
    out += exception.what();
    AppendNested(out, exception);
    return out;
}

std::string DescribeException(const std::exception_ptr& exception) {
    if (!exception) return {};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        // The runtime knows the current exception's type only while it is being handled, so this
        // must be asked inside the handler.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? DemangleTypeName(*type) : std::string("(unknown exception)");
    }
}

namespace {

// The logger list is not changed after construction, so it is read without a lock.
class CompositeLogger final : public ILogger {
public:
    CompositeLogger(LogLevel minimumLevel, std::vector<std::shared_ptr<ILogger>> loggers)
        : minimumLevel_(minimumLevel), loggers_(std::move(loggers)) {}

    bool IsEnabled(LogLevel level) const override {
        if (level == LogLevel::None || level < minimumLevel_) return false;
        for (const auto& logger : loggers_)
            if (logger->IsEnabled(level)) return true;
        return false;
    }

    void Log(LogLevel level, const LogState& state, std::string_view exceptionText) override {
        if (level == LogLevel::None || level < minimumLevel_) return;
        for (const auto& logger : loggers_) {
            if (logger->IsEnabled(level)) logger->Log(level, state, exceptionText);
        }
    }

private:
    LogLevel minimumLevel_;
    std::vector<std::shared_ptr<ILogger>> loggers_;
};

}  // namespace

void LoggerFactory::AddProvider(std::shared_ptr<ILoggerProvider> provider) {
    std::lock_guard lock(mutex_);
    if (provider) providers_.push_back(std::move(provider));
}

std::shared_ptr<ILogger> LoggerFactory::CreateLogger(std::string_view categoryName) {
    // The lock is held while the providers run, so a provider must not call back into this factory
    // from its CreateLogger.
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ILogger>> loggers;
    for (const auto& provider : providers_) {
        // A provider may return null to stay out of a category; skipping it here lets
        // CompositeLogger call its loggers without a null check.
        if (auto logger = provider->CreateLogger(categoryName)) loggers.push_back(std::move(logger));
    }
    return std::make_shared<CompositeLogger>(minimumLevel_, std::move(loggers));
}

}  // namespace vantle
