/*
 * Checks the text that log calls produce and how exceptions are described in it. A factory passes
 * a category to its provider, which returns a logger that keeps finished lines in memory instead
 * of writing them. A log call then goes from the typed front end through the level check and the
 * message formatting into that list, where the tests read it.
 */
#include "core/diagnostics/logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"

namespace vantle {
namespace {

// Log does not test the level itself, so a line below the minimum stays out only because the
// caller asks IsEnabled first.
struct RecordingLogger final : ILogger {
    LogLevel minimum = LogLevel::Information;
    std::vector<std::string> lines;
    bool IsEnabled(LogLevel level) const override { return level != LogLevel::None && level >= minimum; }
    void Log(LogLevel level, const LogState& state, std::string_view exceptionText) override {
        std::string line = std::string(LogLevelCode(level)) + " " + FormatLogMessage(state);
        if (!exceptionText.empty()) line += " | " + std::string(exceptionText);
        lines.push_back(line);
    }
};

// One logger serves every category, so all lines land in a single list, and the categories are
// noted separately.
struct RecordingProvider final : ILoggerProvider {
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::vector<std::string> categories;
    std::shared_ptr<ILogger> CreateLogger(std::string_view category) override {
        categories.emplace_back(category);
        return logger;
    }
};

template <typename T>
struct Box {};
enum class Colour { Red = 7 };

TEST(LoggingTest, FillsNamedPlaceholdersInOrderWithInvariantTexts) {
    auto provider = std::make_shared<RecordingProvider>();
    LoggerFactory factory;
    factory.AddProvider(provider);
    Logger logger = factory.CreateLogger<Box<int>>();
    // The category is the qualified type name without template arguments, so Box<int> gives Box.
    EXPECT_EQ(provider->categories.back(), "vantle::(anonymous namespace)::Box");

    // Arguments fill the placeholders by position; the names do not select them. N1 asks for one
    // decimal, a bool prints as True, an enum prints as its number 7, doubled braces become single
    // ones, and a placeholder without an argument stays as written.
    logger.LogInformation("Opened {Path} in {Elapsed:N1} ms ({Ok}, {Colour}) {{literal}} {Missing}",
                          std::string("a.pdf"), 12.5, true, Colour::Red);
    logger.LogDebug("not written {X}", 1);
    logger.LogWarning("{Count} left", -3L);
    // Two lines from three calls: the debug message lies below the Information minimum.
    ASSERT_EQ(provider->logger->lines.size(), 2u);
    EXPECT_EQ(provider->logger->lines[0], "INF Opened a.pdf in 12.5 ms (True, 7) {literal} {Missing}");
    EXPECT_EQ(provider->logger->lines[1], "WRN -3 left");
}

TEST(LoggingTest, DescribesExceptionsWithTheirNestedCauses) {
    try {
        try {
            throw IOException("disk gone");
        } catch (...) {
            // The object thrown has an unnamed library type derived from both the exception and
            // std::nested_exception. Its type text depends on the library, which is why the checks
            // below search for parts instead of comparing the whole.
            std::throw_with_nested(InvalidOperationException("save failed"));
        }
    } catch (const std::exception& e) {
        const std::string text = DescribeException(e);
        EXPECT_NE(text.find("vantle::InvalidOperationException"), std::string::npos) << text;
        EXPECT_NE(text.find(": save failed\n ---> vantle::IOException: disk gone"), std::string::npos)
            << text;
    }
    // A thrown int has no message, so its type name is the whole description; a null pointer gives
    // an empty text.
    EXPECT_EQ(DescribeException(std::make_exception_ptr(42)), "int");
    EXPECT_EQ(DescribeException(std::exception_ptr()), "");

    auto provider = std::make_shared<RecordingProvider>();
    LoggerFactory factory;
    factory.AddProvider(provider);
    Logger logger = factory.CreateTypedLogger("Startup");
    logger.LogError(std::runtime_error("boom"), "Failed {Step}", "load");
    // The exception comes first in the call but last in the line, behind the formatted message.
    EXPECT_EQ(provider->logger->lines.back(), "ERR Failed load | std::runtime_error: boom");
    // A logger made without a factory has nowhere to write, and the call must simply return.
    Logger().LogCritical("a default logger discards {X}", 1);
}

}  // namespace
}  // namespace vantle
