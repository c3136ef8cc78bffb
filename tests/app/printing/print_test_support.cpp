/*
 * Plays the printer back end and the page renderer for the print dialog's tests: a test scripts
 * the answers, the model's calls read them and are recorded, and the test gets the records back as
 * copies. One mutex guards the printer script and its records, because the test and the pool
 * threads use them at the same time. A hold stops calls at the paper query, after the driver
 * settings were applied, and they stay there until the test lets them go.
 */
#include "app/printing/print_test_support.h"

#include "engine/pdf_exception.h"

namespace vantle::pdfvantle::testing {

void ScriptedPrinters::SetPrinters(std::vector<std::string> printers,
                                   std::optional<std::string> defaultPrinter) {
    std::lock_guard lock(mutex_);
    list_ = {std::move(printers), std::move(defaultPrinter)};
}

void ScriptedPrinters::SetDefaults(const std::string& printer, std::optional<Block> settings) {
    std::lock_guard lock(mutex_);
    defaults_[printer] = std::move(settings);
}

void ScriptedPrinters::SetPaper(const std::string& printer, std::optional<PaperGeometry> paper) {
    std::lock_guard lock(mutex_);
    // A paper call that is already waiting keeps the sheet it read before this change.
    papers_[printer] = paper;
}

void ScriptedPrinters::SetPropertiesAnswer(std::optional<Block> settings) {
    std::lock_guard lock(mutex_);
    propertiesAnswer_ = std::move(settings);
}

void ScriptedPrinters::Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

// The lock is given up before the notification, so woken calls need not wait for this thread to
// release it.
void ScriptedPrinters::LetGo() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

// Counts held calls only: without a hold, Paper raises and lowers the number under one lock, so no
// other thread sees the change.
int ScriptedPrinters::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::vector<ScriptedPrinters::Applied> ScriptedPrinters::AppliedCalls() const {
    std::lock_guard lock(mutex_);
    return applied_;
}

std::vector<std::optional<Block>> ScriptedPrinters::PaperCalls() const {
    std::lock_guard lock(mutex_);
    return paperCalls_;
}

std::vector<std::intptr_t> ScriptedPrinters::PropertiesOwners() const {
    std::lock_guard lock(mutex_);
    return owners_;
}

PrinterList ScriptedPrinters::ListPrinters() {
    std::lock_guard lock(mutex_);
    return list_;
}

std::optional<Block> ScriptedPrinters::DefaultSettings(const std::string& printer) {
    std::lock_guard lock(mutex_);
    const auto found = defaults_.find(printer);
    // An unknown printer and one scripted without settings give the same answer.
    return found == defaults_.end() ? std::nullopt : found->second;
}

Block ScriptedPrinters::ApplySettings(const std::string& printer, const Block& block, std::int32_t copies,
                                      bool collate, PrintOrientation orientation, bool color,
                                      PrintDuplex duplex) {
    std::lock_guard lock(mutex_);
    // Records the block as it came in, before Made writes the choices into it, so tests can tell
    // which block a refresh started from.
    applied_.push_back({printer, block, copies, collate, orientation, color, duplex});
    return Made(block, copies, collate, orientation, color, duplex);
}

std::optional<PaperGeometry> ScriptedPrinters::Paper(const std::string& printer,
                                                     const std::optional<Block>& block) {
    std::unique_lock lock(mutex_);
    paperCalls_.push_back(block);
    const auto found = papers_.find(printer);
    // Copied before the wait, so a held call returns the sheet of the time it was asked, which is
    // how a test gets a stale refresh.
    const std::optional<PaperGeometry> answer = found == papers_.end() ? std::nullopt : found->second;
    ++waiting_;
    // Waiting releases the mutex, so LetGo and other calls can get in; with no hold it returns at
    // once.
    released_.wait(lock, [this] { return !held_; });
    --waiting_;
    return answer;
}

// An empty answer plays a cancelled dialog.
std::optional<Block> ScriptedPrinters::ShowProperties(std::intptr_t owner, const std::string&, const Block&) {
    std::lock_guard lock(mutex_);
    owners_.push_back(owner);
    return propertiesAnswer_;
}

PrintDialogViewModel::RenderFunction ScriptedRender::Function() {
    // The function shares the state instead of pointing to this object, so it stays valid if it
    // outlives it.
    std::shared_ptr<State> state = state_;
    return [state](std::int32_t page, std::int32_t width, std::int32_t height, std::int32_t quarterTurns,
                   std::stop_token) {
        return Render(state, {page, width, height, quarterTurns});
    };
}

QCoro::Task<Block> ScriptedRender::Render(std::shared_ptr<State> state, Call call) {
    state->calls.push_back(call);
    // The call is already recorded, and the exception reaches whoever awaits the task.
    if (state->failure) throw pdfengine::PdfException(pdfengine::PdfError::PageNotFound, *state->failure);
    // Four bytes per pixel: 752 × 974 needs 2,929,792.
    co_return Block(static_cast<std::size_t>(call.Width) * static_cast<std::size_t>(call.Height) * 4, 0x80);
}

// Bytes 0 to 2 keep the origin of the block and bytes 3 to 7 hold the choices, so applying again
// replaces the earlier choices.
Block Made(Block block, std::int32_t copies, bool collate, PrintOrientation orientation, bool color,
           PrintDuplex duplex) {
    // Short blocks grow with zeros: {7, 7} gets 0 as its third byte.
    if (block.size() < 8) block.resize(8);
    // Only the low byte is kept, so 999 copies are stored as 231.
    block[3] = static_cast<std::uint8_t>(copies);
    block[4] = collate ? 1 : 0;
    block[5] = static_cast<std::uint8_t>(orientation);
    block[6] = color ? 1 : 0;
    block[7] = static_cast<std::uint8_t>(duplex);
    return block;
}

std::shared_ptr<ScriptedPrinters> TwoPrinters() {
    auto printers = std::make_shared<ScriptedPrinters>();
    // The default is the second in the list, so choosing it differs from falling back to the
    // first.
    printers->SetPrinters({"Front desk", "Office"}, "Office");
    printers->SetDefaults("Office", Block{1, 2, 3});
    printers->SetDefaults("Front desk", Block{7, 7});
    printers->SetPaper("Office", LetterSheet);
    printers->SetPaper("Front desk", LetterSheet);
    return printers;
}

}  // namespace vantle::pdfvantle::testing
