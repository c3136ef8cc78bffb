// A failed operation described for the user: what happened, why, and what can be done about it.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vantle {

struct OperationError {
    std::string Code;  // machine-readable, chosen by the caller
    std::string WhatHappened;
    std::string LikelyCause;
    std::optional<std::string> Remedy;
    bool CanRetry = false;
    std::optional<std::string> DetailsLocation;  // a log or report with more details

    bool operator==(const OperationError&) const = default;

    // The exception's message says what happened; the name of its type (without namespace) is the likely
    // cause.
    static OperationError FromException(std::string code, const std::exception& ex, bool canRetry);
};

}  // namespace vantle
