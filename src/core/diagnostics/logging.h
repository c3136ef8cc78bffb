// The logging facade: categories, levels and structured messages with named placeholders.
//
// Services receive a `Logger` for their own category (the class's full name, see CategoryName<T>()) from an
// `ILoggerFactory`; the factory fans each entry out to its providers (in the application only the rolling
// file log). A message template names its placeholders ("Opened {Path} in {Elapsed} ms"); the arguments fill
// them in order of appearance. "{{" and "}}" stand for literal braces; a ",alignment" or ":format" part after
// a name is accepted and ignored. Arguments are turned into text with the invariant culture.
#pragma once

#include <charconv>
#include <concepts>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vantle {

enum class LogLevel { Trace = 0, Debug = 1, Information = 2, Warning = 3, Error = 4, Critical = 5, None = 6 };

// The three-letter code written in log files ("TRC" ... "CRT"); "---" for any other value.
std::string_view LogLevelCode(LogLevel level);

// One structured message: its template and its arguments, already turned into text.
struct LogState {
    std::string_view messageTemplate;
    std::span<const std::string> arguments;
};

// Fills the named placeholders of a template in order; a placeholder without an argument stays as written.
std::string FormatLogMessage(const LogState& state);

// The text of an exception: its demangled type, ": " and its message, then each nested exception
// (std::nested_exception) on a line of its own starting with " ---> ". A thrown object that is not a
// std::exception is described by its type alone when the runtime knows it.
std::string DescribeException(const std::exception& exception);
std::string DescribeException(const std::exception_ptr& exception);

// A readable, demangled type name ("vantle::IOException").
std::string DemangleTypeName(const std::type_info& type);

// The category of a class: its full name with namespaces ("vantle::CrashMonitor"), template arguments left
// out.
std::string CategoryNameOf(const std::type_info& type);
template <typename T>
std::string CategoryName() {
    return CategoryNameOf(typeid(T));
}

// What a provider hands out for one category.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual bool IsEnabled(LogLevel level) const = 0;
    // `exceptionText` is empty when no exception goes with the entry (see DescribeException).
    virtual void Log(LogLevel level, const LogState& state, std::string_view exceptionText) = 0;
};

class ILoggerProvider {
public:
    virtual ~ILoggerProvider() = default;
    virtual std::shared_ptr<ILogger> CreateLogger(std::string_view categoryName) = 0;
};

class ILoggerFactory {
public:
    virtual ~ILoggerFactory() = default;
    virtual std::shared_ptr<ILogger> CreateLogger(std::string_view categoryName) = 0;
};

// Argument conversion to text (invariant culture). Overload ToLogText for own types in their namespace.
inline std::string ToLogText(std::string_view text) {
    return std::string(text);
}
inline std::string ToLogText(const char* text) {
    return text ? std::string(text) : std::string();
}
inline std::string ToLogText(const std::string& text) {
    return text;
}
inline std::string ToLogText(const std::filesystem::path& path) {
    return path.string();
}
inline std::string ToLogText(bool value) {
    return value ? "True" : "False";
}
inline std::string ToLogText(char value) {
    return std::string(1, value);
}
std::string ToLogText(double value);
inline std::string ToLogText(float value) {
    return ToLogText(static_cast<double>(value));
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) std::string ToLogText(T value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
template <typename T>
requires std::is_enum_v<T> std::string ToLogText(T value) {
    return ToLogText(static_cast<std::underlying_type_t<T>>(value));
}

// The typed logger services hold: cheap to copy, never null (a default Logger discards everything).
class Logger {
public:
    Logger() = default;
    explicit Logger(std::shared_ptr<ILogger> sink) : sink_(std::move(sink)) {}

    bool IsEnabled(LogLevel level) const {
        return sink_ && level != LogLevel::None && sink_->IsEnabled(level);
    }

    template <typename... Args>
    void Log(LogLevel level, std::string_view messageTemplate, Args&&... args) const {
        if (IsEnabled(level)) Write(level, {}, messageTemplate, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Log(LogLevel level, const std::exception& exception, std::string_view messageTemplate,
             Args&&... args) const {
        if (IsEnabled(level))
            Write(level, DescribeException(exception), messageTemplate, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Log(LogLevel level, const std::exception_ptr& exception, std::string_view messageTemplate,
             Args&&... args) const {
        if (IsEnabled(level))
            Write(level, exception ? DescribeException(exception) : std::string(), messageTemplate,
                  std::forward<Args>(args)...);
    }

#define VANTLE_LOGGER_LEVEL(Name)                                                     \
    template <typename First, typename... Args>                                       \
    void Log##Name(First&& first, Args&&... args) const {                             \
        Log(LogLevel::Name, std::forward<First>(first), std::forward<Args>(args)...); \
    }
    VANTLE_LOGGER_LEVEL(Trace)
    VANTLE_LOGGER_LEVEL(Debug)
    VANTLE_LOGGER_LEVEL(Information)
    VANTLE_LOGGER_LEVEL(Warning)
    VANTLE_LOGGER_LEVEL(Error)
    VANTLE_LOGGER_LEVEL(Critical)
#undef VANTLE_LOGGER_LEVEL

    const std::shared_ptr<ILogger>& Sink() const {
        return sink_;
    }

private:
    template <typename... Args>
    void Write(LogLevel level, const std::string& exceptionText, std::string_view messageTemplate,
               Args&&... args) const {
        const std::string arguments[sizeof...(Args) + 1] = {ToLogText(std::forward<Args>(args))...,
                                                            std::string()};
        sink_->Log(level, LogState{messageTemplate, std::span<const std::string>(arguments, sizeof...(Args))},
                   exceptionText);
    }

    std::shared_ptr<ILogger> sink_;
};

// The factory of the application: hands each entry to every provider that is enabled for its level. Its own
// minimum level filters before the providers see an entry (the application sets it to Trace).
class LoggerFactory final : public ILoggerFactory {
public:
    explicit LoggerFactory(LogLevel minimumLevel = LogLevel::Trace) : minimumLevel_(minimumLevel) {}
    void AddProvider(std::shared_ptr<ILoggerProvider> provider);
    std::shared_ptr<ILogger> CreateLogger(std::string_view categoryName) override;

    Logger CreateTypedLogger(std::string_view categoryName) { return Logger(CreateLogger(categoryName)); }
    template <typename T>
    Logger CreateLogger() {
        return Logger(CreateLogger(CategoryName<T>()));
    }

private:
    LogLevel minimumLevel_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<ILoggerProvider>> providers_;
};

}  // namespace vantle
