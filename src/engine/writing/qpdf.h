// Runs qpdf jobs inside this process. Whatever qpdf reports goes to a log of our own and never to the
// standard streams (in the worker they carry the protocol). All jobs of the process pass one lock, so they
// never overlap and qpdf's process-wide settings (the Flate level) stay each job's own.
//
// Run hands qpdf's argument parser a vector exactly as its command line would get it; only vectors the
// program made in full (its own options, paths inside its own work folders) go there, because qpdf reads an
// argument that begins with "@" as a file of arguments. A job that names a user's path or password is set up
// in-process through RunInProcess instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

class QPDFLogger;

namespace vantle::pdfengine {

struct QpdfResult {
    std::string Log;  // trimmed
    std::int32_t ExitCode = 0;
    bool operator==(const QpdfResult&) const = default;
};

class Qpdf {
public:
    // qpdf's log destination for a caller's callback, and its exit codes.
    static constexpr int DestinationCustom = 4;
    static constexpr std::int32_t Success = 0;
    static constexpr std::int32_t Errors = 2;
    static constexpr std::int32_t Warnings = 3;

    // The log keeps growing only while it holds fewer characters than this; each chunk adds at most
    // MaxChunkBytes of its bytes.
    static constexpr std::size_t MaxLogCharacters = 65536;
    static constexpr std::size_t MaxChunkBytes = 16384;

    // arguments[0] is the program name "qpdf"; nothing is added or reordered. A failed initialisation (an
    // unknown option) returns its code without running the job.
    static QpdfResult Run(std::span<const std::string> arguments);

    // Runs work under the same lock with a logger that collects into the job's log; work returns qpdf's exit
    // code. A failure that work throws (qpdf's exceptions included) becomes exit code 2 with its message
    // logged, as qpdf's own job interface reports it.
    static QpdfResult RunInProcess(
        const std::function<std::int32_t(const std::shared_ptr<QPDFLogger>&)>& work);

    // One job's log: the text and how many characters it holds.
    struct LogBuffer {
        std::string Text;
        std::size_t Characters = 0;
    };

    // The logger callback: appends the bytes (UTF-8, invalid sequences replaced) to the log that userData
    // (a LogBuffer) points at. Returns 0.
    static int Collect(const char* data, std::size_t length, void* userData);

    // The process-wide lock every job takes.
    static std::mutex& Sync();
};

}  // namespace vantle::pdfengine
