// The storage services' logging hook. The composition root hands each service a sink that forwards to the
// process's logger (category = the service's class name with its namespace); without one, nothing is written.
#pragma once

#include <functional>
#include <string>

namespace vantle {

enum class StorageLogLevel { Information, Warning, Error };

// message is the rendered text; exceptionText the failure's what(), empty when there is none.
using StorageLogSink =
    std::function<void(StorageLogLevel level, const std::string& message, const std::string& exceptionText)>;

}  // namespace vantle
