// The engine's failure meant for the user. The numeric values of PdfError cross the worker boundary as the
// int32 code of an error reply, so they never change.
#pragma once

#include <cstdint>
#include <string>

#include "common/errors.h"

namespace vantle::pdfengine {

enum class PdfError : std::int32_t {
    Unknown = 0,
    FileNotFound = 1,
    InvalidFormat = 2,
    PasswordRequired = 3,
    UnsupportedSecurity = 4,
    PageNotFound = 5,
    TooLarge = 6,
    WriteFailed = 7,
};

// The message is a complete English sentence for the user; it never carries a localization key.
class PdfException : public VantleException {
public:
    PdfException(PdfError error, const std::string& message) : VantleException(message), error_(error) {}
    PdfError Error() const noexcept { return error_; }

private:
    PdfError error_;
};

}  // namespace vantle::pdfengine
