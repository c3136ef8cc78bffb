// The project's JSON module: nlohmann::ordered_json as the document model (member order is kept), a reader
// with the options records ask for, and our own writer (member order, shortest round-trip numbers, chosen
// escaping).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace vantle {

using Json = nlohmann::ordered_json;

// A JSON text that does not parse or breaks a reading rule.
class JsonException : public InvalidDataException {
public:
    using InvalidDataException::InvalidDataException;
};

struct JsonReadOptions {
    bool allowComments = false;        // "//" and "/* */" outside strings
    bool allowTrailingCommas = false;  // a comma right before "]" or "}"
    int maxDepth = 64;                 // objects and arrays nested deeper than this are refused
};

// Parses one JSON document; a leading UTF-8 byte-order mark is skipped. Throws JsonException.
Json ParseJson(std::string_view text, const JsonReadOptions& options = {});

// The member of that exact name, or null when there is none or the value is no object.
const Json* FindJsonMember(const Json& object, std::string_view name);

enum class JsonEscaping {
    // Every character outside printable ASCII and the HTML-sensitive ones (" & ' + < > `) as \u escapes: the
    // output is pure ASCII.
    Default,
    // Only what JSON requires (quote, backslash, control characters); other characters stay UTF-8.
    Relaxed,
};

struct JsonWriteOptions {
    bool indented = false;  // two spaces per level, one member per line
    JsonEscaping escaping = JsonEscaping::Default;
};

std::string WriteJson(const Json& value, const JsonWriteOptions& options = {});

// The shortest text that reads back to the same double; an integral value has no ".0". Throws
// ArgumentException for NaN and infinities, which JSON cannot carry.
std::string FormatJsonNumber(double value);

// Appends text as a quoted JSON string with the given escaping.
void AppendJsonString(std::string& out, std::string_view text, JsonEscaping escaping);

}  // namespace vantle
