// The one failure type of checking, downloading and installing updates. The update window shows a localized
// text per kind; the English message goes to the log.
#pragma once

#include <exception>
#include <string>

#include "common/errors.h"

namespace vantle {

enum class UpdateFailure {
    Network = 0,
    BadSignature = 1,
    BadFeed = 2,
    BadDownload = 3,
    InstallFailed = 4,
    InstallCancelled = 5,
    NotWritable = 6,
};

class UpdateException : public VantleException {
public:
    UpdateException(UpdateFailure failure, const std::string& message, std::exception_ptr inner = nullptr)
        : VantleException(message), failure_(failure), inner_(std::move(inner)) {}

    UpdateFailure Failure() const noexcept { return failure_; }
    // The lower-level failure this one wraps, or null.
    const std::exception_ptr& InnerException() const noexcept { return inner_; }

private:
    UpdateFailure failure_;
    std::exception_ptr inner_;
};

}  // namespace vantle
