// GUIDs as identifiers of jobs, documents and temporary files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

class Guid {
public:
    Guid() = default;  // the empty GUID, all zero
    explicit Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random (version 4) GUID from the operating system's random source.
    static Guid NewGuid();

    // Parses the "N" form (32 digits) or the "D" form (8-4-4-4-12), either case, optionally in braces.
    static std::optional<Guid> TryParse(std::string_view text);
    static Guid Parse(std::string_view text);  // FormatException when TryParse fails

    // "N": 32 lower-case hexadecimal digits. "D": the same with hyphens after digits 8, 12, 16 and 20.
    std::string ToStringN() const;
    std::string ToStringD() const;

    bool IsEmpty() const { return bytes_ == std::array<std::uint8_t, 16>{}; }
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }

    auto operator<=>(const Guid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vantle
