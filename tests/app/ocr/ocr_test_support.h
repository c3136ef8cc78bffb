// Shared pieces of the OCR dialog's tests: the product's texts in a chosen interface language, a stand-in
// "tesseract" program, and a scripted run function that the test ends, fails or lets the model cancel.
#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "app/ocr/ocr_view_model.h"
#include "engine/worker/pdf_worker_client.h"
#include "localization/localizer.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle::testing {

// The platform's and the product's string tables in the culture, as the program's localizer holds them;
// the localizer before comes back afterwards.
class ProductTexts {
public:
    explicit ProductTexts(std::string_view culture = "en");
    ~ProductTexts();
    ProductTexts(const ProductTexts&) = delete;
    ProductTexts& operator=(const ProductTexts&) = delete;

private:
    std::shared_ptr<Localizer> previous_;
};

// Sets an environment variable for a scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// An empty search path and no VANTLE_TESSERACT for a scope: the locator finds no Tesseract of its own.
class NoTesseractOnPath {
public:
    NoTesseractOnPath();

private:
    vantle::testing::TempDir empty_;
    ScopedVariable path_;
    ScopedVariable variable_;
};

// A file named "tesseract" in the folder, as the locator finds it (it is never run).
void WriteFakeTesseract(const std::filesystem::path& folder);
// An empty model file per code in the folder: enough for the model list.
void WriteModels(const std::filesystem::path& folder, const std::vector<std::string>& codes);

// A scanned page: a one-page PDF holding only a picture of the text lines, rendered by the worker at 300 dpi
// from a text PDF of the same page size; written as "scan.pdf" in the folder.
std::filesystem::path MakeScan(const std::shared_ptr<pdfengine::PdfWorkerClient>& client,
                               const std::filesystem::path& folder, const std::vector<std::string>& lines);

// The run function of a test. Every call is kept; a run waits until the test finishes or fails it, or until
// its token is signalled (then it ends cancelled).
class ScriptedRun {
public:
    struct Call {
        OcrRunRequest request;
        std::filesystem::path executable;
        std::filesystem::path modelFolder;
        std::function<void(std::int32_t)> progress;
        std::stop_token stop;
    };

    OcrViewModel::RunFunction Function();

    // Ends the waiting run with this result, or with this failure.
    void Finish(OcrRunResult result = {});
    void Fail(std::exception_ptr failure);
    // While held, a signalled token does not end the run: it ends cancelled once let go (as a page that is
    // still being recognized stops only at its next cancellation point).
    void HoldStops(bool held) { state_->held = held; }

    const std::vector<Call>& Calls() const { return state_->calls; }
    bool Waiting() const { return state_->waiting; }

private:
    struct State {
        std::vector<Call> calls;
        bool waiting = false;
        bool finished = false;
        bool held = false;
        OcrRunResult result;
        std::exception_ptr failure;
    };
    static QCoro::Task<OcrRunResult> Run(std::shared_ptr<State> state, std::stop_token stop);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Hands the model over to ReleaseWhenIdle while its run holds past a stop (ScriptedRun::HoldStops); true when
// the model is still there and running 50 ms later, and gone once the run has been let go.
bool ReleasedOnlyOnceTheRunHasEnded(std::unique_ptr<OcrViewModel> model, ScriptedRun& run);

}  // namespace vantle::pdfvantle::testing
