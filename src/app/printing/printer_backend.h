// How the print dialog reaches printers: the list of printers, a printer's driver settings with the dialog's
// choices written in, the sheet those settings give, and the driver's own properties dialog. Every operation
// takes and returns plain values; std::nullopt stands for what a printer or its driver did not give. Only a
// Windows back end has printers to offer (the spooler and GDI); Linux builds have none and never open the
// dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/printing/print_layout.h"

namespace vantle::pdfvantle {

struct PrinterList {
    // In the system's order.
    std::vector<std::string> Printers;
    std::optional<std::string> DefaultPrinter;
};

class IPrinterBackend {
public:
    virtual ~IPrinterBackend() = default;

    // The first four run on pool threads, one call at a time per operation but not per back end: they share
    // no state of their own.
    virtual PrinterList ListPrinters() = 0;
    // The printer's default driver settings block; none when the driver gives none.
    virtual std::optional<std::vector<std::uint8_t>> DefaultSettings(const std::string& printer) = 0;
    // A new block: the given one with these choices in it (the given block stays as it is).
    virtual std::vector<std::uint8_t> ApplySettings(const std::string& printer,
                                                    const std::vector<std::uint8_t>& block,
                                                    std::int32_t copies, bool collate,
                                                    PrintOrientation orientation, bool color,
                                                    PrintDuplex duplex) = 0;
    // The sheet the printer prints with these settings (or its own without); none when it cannot be reached.
    virtual std::optional<PaperGeometry> Paper(const std::string& printer,
                                               const std::optional<std::vector<std::uint8_t>>& block) = 0;
    // Shows the driver's own dialog over the owner window (a native handle, 0 for none) on the UI thread; the
    // block as the user left it, none when cancelled or refused.
    virtual std::optional<std::vector<std::uint8_t>> ShowProperties(
        std::intptr_t owner, const std::string& printer, const std::vector<std::uint8_t>& block) = 0;
};

}  // namespace vantle::pdfvantle
