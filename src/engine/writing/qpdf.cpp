#include "engine/writing/qpdf.h"

#include <qpdf/qpdfjob-c.h>
#include <qpdf/qpdflogger-c.h>

#include <exception>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDFLogger.hh>
#include <vector>

#include "common/text.h"
#include "common/utf.h"

namespace vantle::pdfengine {

namespace {

// qpdf's default Flate level; a job that sets its own (the compression jobs) must not leave it to the next.
constexpr int DefaultFlateLevel = -1;

// Releases the job and then the logger on every path, in that order, while the lock is still held.
struct CJobHandles {
    qpdfjob_handle Job = nullptr;
    qpdflogger_handle Logger = nullptr;
    ~CJobHandles() {
        if (Job != nullptr) qpdfjob_cleanup(&Job);
        if (Logger != nullptr) qpdflogger_cleanup(&Logger);
    }
};

}  // namespace

std::mutex& Qpdf::Sync() {
    static std::mutex sync;
    return sync;
}

int Qpdf::Collect(const char* data, std::size_t length, void* userData) {
    auto* buffer = static_cast<Qpdf::LogBuffer*>(userData);
    if (buffer == nullptr || data == nullptr || buffer->Characters >= MaxLogCharacters) return 0;
    std::string_view bytes(data, std::min(length, MaxChunkBytes));
    std::size_t at = 0;
    while (at < bytes.size()) {
        AppendUtf8(buffer->Text, NextCodePoint(bytes, at));
        ++buffer->Characters;
    }
    return 0;
}

QpdfResult Qpdf::Run(std::span<const std::string> arguments) {
    Qpdf::LogBuffer buffer;
    // qpdf's argv convention: the strings in order, then a null pointer. On Linux the texts are UTF-8
    // already.
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    std::int32_t exitCode = Errors;
    {
        std::lock_guard lock(Sync());
        CJobHandles handles;
        handles.Logger = qpdflogger_create();
        handles.Job = qpdfjob_init();
        qpdflogger_set_info(handles.Logger, qpdf_log_dest_custom, &Qpdf::Collect, &buffer);
        qpdflogger_set_warn(handles.Logger, qpdf_log_dest_custom, &Qpdf::Collect, &buffer);
        qpdflogger_set_error(handles.Logger, qpdf_log_dest_custom, &Qpdf::Collect, &buffer);
        qpdfjob_set_logger(handles.Job, handles.Logger);
        exitCode = qpdfjob_initialize_from_argv(handles.Job, argv.data());
        if (exitCode == 0) exitCode = qpdfjob_run(handles.Job);
        Pl_Flate::setCompressionLevel(DefaultFlateLevel);
    }
    return {TrimWhiteSpace(buffer.Text), exitCode};
}

QpdfResult Qpdf::RunInProcess(const std::function<std::int32_t(const std::shared_ptr<QPDFLogger>&)>& work) {
    Qpdf::LogBuffer buffer;
    std::int32_t exitCode = Errors;
    {
        std::lock_guard lock(Sync());
        auto logger = QPDFLogger::create();
        auto sink = std::make_shared<Pl_Function>("qpdf log", nullptr, &Qpdf::Collect, &buffer);
        logger->setInfo(sink);
        logger->setWarn(sink);
        logger->setError(sink);
        // Anything meant for standard output (a dump to "-") is dropped rather than mixed into the protocol.
        logger->setSave(logger->discard(), false);
        try {
            exitCode = work(logger);
        } catch (const std::exception& failure) {
            std::string message = std::string("qpdf: ") + failure.what() + "\n";
            Collect(message.data(), message.size(), &buffer);
            exitCode = Errors;
        }
        Pl_Flate::setCompressionLevel(DefaultFlateLevel);
    }
    return {TrimWhiteSpace(buffer.Text), exitCode};
}

}  // namespace vantle::pdfengine
