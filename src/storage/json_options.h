// The JSON options shared by the settings record and the state rows.
#pragma once

#include "common/json.h"

namespace vantle {

struct JsonSerializerOptions {
    JsonReadOptions Read;
    JsonWriteOptions Write;
};

// Indented output; comments skipped, trailing commas accepted and at most 16 levels of nesting when reading.
inline JsonSerializerOptions CreateStorageJsonOptions() {
    JsonSerializerOptions options;
    options.Read.allowComments = true;
    options.Read.allowTrailingCommas = true;
    options.Read.maxDepth = 16;
    options.Write.indented = true;
    options.Write.escaping = JsonEscaping::Default;
    return options;
}

}  // namespace vantle
