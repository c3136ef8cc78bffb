// The frame of the reader's document tools: a tool writes its output PDF into a fresh temp file, which is
// then copied over the destination the user picked in one rename, so a failed tool never leaves a
// half-written destination and an existing file stays as it was until the new one is complete. Also the
// suggested output names and the hand-off of the working copy to the compare page.
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <array>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

namespace {

// Copies the whole source file into the stream in pieces of 4096 bytes.
void CopyInto(const std::filesystem::path& source, OutputStream& stream, const std::stop_token& stop) {
    FileInputStream input = FileInputStream::Open(source);
    std::array<char, 4096> buffer{};
    while (const std::size_t count = input.Read(buffer.data(), buffer.size())) {
        if (stop.stop_requested()) throw OperationCanceledException();
        stream.Write(buffer.data(), count);
    }
}

}  // namespace

QCoro::Task<> ReaderPageViewModel::RunToolAsync(QString busyText, ToolRun run, QString target,
                                                QString doneTitle) {
    QPointer<ReaderPageViewModel> self(this);
    SetBusyText(busyText);
    SetIsBusy(true);
    const std::filesystem::path temp = context_->Temp().CreateTempFilePath(".pdf");
    const std::filesystem::path destination = ToPath(target);

    // Tasks are named before they are awaited: the compiler mishandles temporaries in awaited expressions.
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = run(temp);
        co_await std::move(running);
        QCoro::Task<> placing = PlaceAsync(temp, destination);
        co_await std::move(placing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure && IsWriteFailure(failure)) AtomicFileWriter::TryDelete(temp);
        co_return;
    }
    SetIsBusy(false);
    if (failure) {
        // Another kind of failure leaves the temp file to the temp folder's clean-up and reaches the command.
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        AtomicFileWriter::TryDelete(temp);
        NotifyFailure(Text("pdf.tools.failed"), failure);
        co_return;
    }
    if (ShellViewModel* shell = context_->Shell()) shell->NotifySaved(doneTitle, target);
}

QCoro::Task<> ReaderPageViewModel::PlaceAsync(std::filesystem::path source, std::filesystem::path target) {
    const AtomicFileWriter::ContentWriter copy = [source](OutputStream& stream, std::stop_token stop) {
        CopyInto(source, stream, stop);
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = AtomicFileWriter::WriteAsync(target, copy, true);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    AtomicFileWriter::TryDelete(source);
    if (failure) std::rethrow_exception(failure);
}

QString ReaderPageViewModel::Suggest(const PdfTabViewModel& tab, const char* suffixKey) {
    return QFileInfo(tab.Path()).completeBaseName() + QLatin1Char('-') + Text(suffixKey) +
           QStringLiteral(".pdf");
}

void ReaderPageViewModel::CompareWith() {
    if (selectedDocument_ == nullptr || !selectedDocument_->Document()) return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&ReaderPageViewModel::compareRequested))) return;
    emit compareRequested(QString::fromStdString(selectedDocument_->Document()->Path()));
}

}  // namespace vantle::pdfvantle
