#include "core/operation_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vantle {

namespace {

std::string TypeNameOf(const std::exception& ex) {
    const char* mangled = typeid(ex).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Only the class's own name is shown, as the user would know it from a log line.
    const auto lastColon = name.rfind("::");
    return lastColon == std::string::npos ? name : name.substr(lastColon + 2);
}

}  // namespace

OperationError OperationError::FromException(std::string code, const std::exception& ex, bool canRetry) {
    return OperationError{std::move(code), ex.what(), TypeNameOf(ex), std::nullopt, canRetry, std::nullopt};
}

}  // namespace vantle
