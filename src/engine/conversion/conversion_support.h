// Small helpers the export and comparison writers share: rounding and reading tool records from JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace vantle::pdfengine::conversion {

// Two decimals, ties to even; magnitudes of 1e16 and above stay as they are.
double RoundTwoDecimals(double value);

// value x factor rounded to the nearest integer, ties to even, saturating at the type's range; 0 for NaN.
std::int32_t RoundSaturated32(double value);
std::int64_t RoundSaturated64(double value);

// Reading a tool record: the members a record knows, matched by exact name. A member of the wrong JSON type
// throws JsonException; a missing member leaves the value as it is.
void ReadInt(const Json& object, std::string_view name, std::int32_t& value);
void ReadDouble(const Json& object, std::string_view name, double& value);
void ReadBool(const Json& object, std::string_view name, bool& value);
// A JSON null reads as empty: the records keep no null texts or lists.
void ReadText(const Json& object, std::string_view name, std::string& value);
void ReadInts(const Json& object, std::string_view name, std::vector<std::int32_t>& value);
void ReadTexts(const Json& object, std::string_view name, std::vector<std::string>& value);
// Parses a record's text: the JSON text null gives false; anything but an object throws JsonException.
bool ParseRecord(std::string_view text, Json& object);

// Appending compact JSON members in order.
class JsonMembers {
public:
    explicit JsonMembers(std::string& out) : out_(out) { out_ += '{'; }
    void Key(std::string_view name);
    void Int(std::string_view name, std::int64_t value);
    void Double(std::string_view name, double value);
    void Bool(std::string_view name, bool value);
    void Text(std::string_view name, std::string_view value);
    void Close() { out_ += '}'; }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace vantle::pdfengine::conversion
