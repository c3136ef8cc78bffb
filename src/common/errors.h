// The failure kinds the whole system relies on. Every layer throws these (the engine adds PdfException);
// callers catch by kind, never by parsing what().
#pragma once

#include <stdexcept>
#include <string>

namespace vantle {

// Base of every failure raised by our own code.
class VantleException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes or text that do not follow their format (a damaged file, a bad record).
class InvalidDataException : public VantleException {
public:
    using VantleException::VantleException;
};

// Text that does not parse (a naming template, a number, a time text).
class FormatException : public VantleException {
public:
    using VantleException::VantleException;
};

// A caller passed a bad argument; ParamName() names it.
class ArgumentException : public VantleException {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : VantleException(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName, const std::string& message = {})
        : ArgumentException(
              message.empty() ? "Value cannot be null. (Parameter '" + paramName + "')" : message,
              paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
};

// The object is not in a state that allows the call.
class InvalidOperationException : public VantleException {
public:
    using VantleException::VantleException;
};

class ObjectDisposedException : public InvalidOperationException {
public:
    using InvalidOperationException::InvalidOperationException;
};

class NotSupportedException : public VantleException {
public:
    using VantleException::VantleException;
};

// A file-system or stream failure.
class IOException : public VantleException {
public:
    using VantleException::VantleException;
};

class FileNotFoundException : public IOException {
public:
    using IOException::IOException;
};

class EndOfStreamException : public IOException {
public:
    using IOException::IOException;
};

// Access refused: by the operating system, or by a containment rule of ours.
class UnauthorizedAccessException : public VantleException {
public:
    using VantleException::VantleException;
};

class TimeoutException : public VantleException {
public:
    using VantleException::VantleException;
};

// Work stopped because its stop token was triggered.
class OperationCanceledException : public VantleException {
public:
    OperationCanceledException() : VantleException("The operation was canceled.") {}
    using VantleException::VantleException;
};

// Throws IOException (or FileNotFoundException / UnauthorizedAccessException, by errno) for a failed system
// call.
[[noreturn]] void ThrowSystemError(int errorNumber, const std::string& what);

}  // namespace vantle
