// Shared pieces of the print dialog's tests: a printer back end whose answers the test scripts (there is no
// printer on this machine, and none could be made to fail on demand), which answers on the pool threads the
// model calls it on and can hold its sheet answers back, and a render function that fills the asked size or
// fails as the worker does.
#pragma once

#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/printing/print_dialog_view_model.h"
#include "app/printing/printer_backend.h"

namespace vantle::pdfvantle::testing {

using Block = std::vector<std::uint8_t>;

// A Letter sheet at 600 dpi with a quarter inch the driver cannot print around it.
inline constexpr PaperGeometry LetterSheet{5100, 6600, 150, 150, 4800, 6300, 600};

class ScriptedPrinters final : public IPrinterBackend {
public:
    struct Applied {
        std::string Printer;
        Block Settings;
        std::int32_t Copies;
        bool Collate;
        PrintOrientation Orientation;
        bool Color;
        PrintDuplex Duplex;
    };

    // The script; change it only while no call is held.
    void SetPrinters(std::vector<std::string> printers, std::optional<std::string> defaultPrinter);
    void SetDefaults(const std::string& printer, std::optional<Block> settings);
    void SetPaper(const std::string& printer, std::optional<PaperGeometry> paper);
    void SetPropertiesAnswer(std::optional<Block> settings);

    // While held, every sheet answer waits (its answer already chosen) until let go.
    void Hold();
    void LetGo();
    int Waiting() const;

    std::vector<Applied> AppliedCalls() const;
    std::vector<std::optional<Block>> PaperCalls() const;
    std::vector<std::intptr_t> PropertiesOwners() const;

    PrinterList ListPrinters() override;
    std::optional<Block> DefaultSettings(const std::string& printer) override;
    // The block with the choices written in as Made writes them, as a driver writes its fields in place: the
    // tests see which refresh made a block.
    Block ApplySettings(const std::string& printer, const Block& block, std::int32_t copies, bool collate,
                        PrintOrientation orientation, bool color, PrintDuplex duplex) override;
    std::optional<PaperGeometry> Paper(const std::string& printer,
                                       const std::optional<Block>& block) override;
    std::optional<Block> ShowProperties(std::intptr_t owner, const std::string& printer,
                                        const Block& block) override;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    PrinterList list_;
    std::map<std::string, std::optional<Block>> defaults_;
    std::map<std::string, std::optional<PaperGeometry>> papers_;
    std::optional<Block> propertiesAnswer_;
    bool held_ = false;
    int waiting_ = 0;
    std::vector<Applied> applied_;
    std::vector<std::optional<Block>> paperCalls_;
    std::vector<std::intptr_t> owners_;
};

// Renders nothing: hands back the asked size filled with one grey, or fails as the worker does.
class ScriptedRender {
public:
    struct Call {
        std::int32_t Page;
        std::int32_t Width;
        std::int32_t Height;
        std::int32_t QuarterTurns;
    };

    PrintDialogViewModel::RenderFunction Function();
    // The next renders fail with this PdfException message; none to succeed again.
    void FailWith(std::optional<std::string> message) { state_->failure = std::move(message); }
    const std::vector<Call>& Calls() const { return state_->calls; }

private:
    struct State {
        std::vector<Call> calls;
        std::optional<std::string> failure;
    };
    static QCoro::Task<Block> Render(std::shared_ptr<State> state, Call call);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The block as the scripted driver leaves it: bytes 3 to 7 hold the copies, collate, orientation, colour and
// two-sided choices (the block grows to 8 bytes when it is shorter).
Block Made(Block block, std::int32_t copies, bool collate = true,
           PrintOrientation orientation = PrintOrientation::Auto, bool color = true,
           PrintDuplex duplex = PrintDuplex::OneSided);

// Two printers, "Office" (the default) and "Front desk", both with a settings block and a Letter sheet.
std::shared_ptr<ScriptedPrinters> TwoPrinters();

}  // namespace vantle::pdfvantle::testing
