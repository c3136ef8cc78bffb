#include "app/ocr/ocr_test_support.h"

#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <chrono>

#include "app/ocr/pdf_ocr_runner_async.h"
#include "app/pdf_module.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/creation/pdf_creator.h"
#include "engine/engine_fixtures.h"
#include "engine/pictures/picture_codec.h"
#include "localization/string_table.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle::testing {

namespace fs = std::filesystem;

ProductTexts::ProductTexts(std::string_view culture) : previous_(Localizer::Current()) {
    auto localizer = std::make_shared<Localizer>();
    localizer->AddAssembly(StringTable::PlatformResourceFolder);
    localizer->AddAssembly(PdfModule::StringsResource);
    localizer->SetCulture(culture);
    Localizer::SetCurrent(localizer);
}

ProductTexts::~ProductTexts() {
    Localizer::SetCurrent(previous_);
}

// An unset and an empty variable both read as empty through qgetenv, so had_ tells them apart for
// the destructor. The name is kept as a bare pointer and must outlive the object.
ScopedVariable::ScopedVariable(const char* name, const QByteArray& value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
}

ScopedVariable::~ScopedVariable() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

// Relies on member order: empty_ exists before PATH points at it, and PATH is restored before
// empty_ is destroyed.
NoTesseractOnPath::NoTesseractOnPath()
    : path_("PATH", QByteArray::fromStdString(empty_.Path().string())), variable_("VANTLE_TESSERACT", "") {}

void WriteFakeTesseract(const fs::path& folder) {
    vantle::testing::WriteFile(folder / "tesseract", "#!/bin/sh\nexit 1\n");
    fs::permissions(folder / "tesseract", fs::perms::owner_all);
}

void WriteModels(const fs::path& folder, const std::vector<std::string>& codes) {
    for (const std::string& code : codes)
        vantle::testing::WriteFile(folder / (code + ".traineddata"), "model");
}

fs::path MakeScan(const std::shared_ptr<pdfengine::PdfWorkerClient>& client, const fs::path& folder,
                  const std::vector<std::string>& lines) {
    vantle::testing::WriteFile(folder / "text.pdf", pdfengine::testing::MakeTextPdf({{lines, 18, 30}}));
    auto text = WaitFor(OpenAsync(client, (folder / "text.pdf").string(), std::nullopt));
    const pdfengine::PdfPageSize size = text->PageSizes()[0];
    const int width = PdfOcrRunner::Pixels(300, size.Width), height = PdfOcrRunner::Pixels(300, size.Height);
    const auto pixels = WaitFor(RenderAsync(text, 0, width, height, 0));
    WaitFor(DisposeAsync(text));
    // The stride is four bytes per pixel without row padding: a width of 2550 gives 10200.
    const auto png =
        pdfengine::PictureCodec::EncodePng(pixels, width, height, static_cast<std::size_t>(width) * 4);
    vantle::testing::WriteFile(folder / "page.png", std::string(png.begin(), png.end()));
    auto output = FileOutputStream::Create(folder / "scan.pdf");
    pdfengine::PdfCreator::FromImages({{(folder / "page.png").string()}, size.Width, size.Height, 0}, output);
    output.Close();
    return folder / "scan.pdf";
}

bool ReleasedOnlyOnceTheRunHasEnded(std::unique_ptr<OcrViewModel> model, ScriptedRun& run) {
    QPointer<OcrViewModel> watched(model.get());
    model.release()->ReleaseWhenIdle();
    // Carries out a deferred delete posted too early, so that the check below sees the pointer
    // cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
    if (!watched || !watched->IsRunning()) return false;
    run.HoldStops(false);
    return vantle::testing::PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    });
}

OcrViewModel::RunFunction ScriptedRun::Function() {
    // Captures the state, not the ScriptedRun, so the function may outlive it. The coroutine is a
    // separate static function because a coroutine lambda's captures would die with the lambda.
    return [state = state_](OcrRunRequest request, fs::path executable, fs::path modelFolder,
                            std::function<void(std::int32_t)> progress, std::stop_token stop) {
        state->calls.push_back(
            {std::move(request), std::move(executable), std::move(modelFolder), std::move(progress), stop});
        return Run(state, stop);
    };
}

QCoro::Task<OcrRunResult> ScriptedRun::Run(std::shared_ptr<State> state, std::stop_token stop) {
    // Clears the last outcome, so a Finish or Fail made before the run starts is lost.
    state->waiting = true;
    state->finished = false;
    state->failure = nullptr;
    // A stop while held keeps the loop going; once let go, the next check, about 5 ms later, ends
    // it as cancelled. A finish or failure ends it even while held.
    while (!state->finished && !state->failure && (state->held || !stop.stop_requested())) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
    }
    state->waiting = false;
    if (state->failure) std::rethrow_exception(state->failure);
    if (!state->finished) throw OperationCanceledException();
    co_return OcrRunResult(state->result);
}

void ScriptedRun::Finish(OcrRunResult result) {
    state_->result = std::move(result);
    state_->finished = true;
}

// A null pointer does not end the run, since the loop tests the pointer itself.
void ScriptedRun::Fail(std::exception_ptr failure) {
    state_->failure = std::move(failure);
}

}  // namespace vantle::pdfvantle::testing
