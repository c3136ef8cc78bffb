// The two records of a print: PrintJob, what the print dialog hands its caller when the user presses Print,
// and PrintRequest, what a caller hands a printing back end with an open device context. Both keep the
// lists they are given (shared, never copied) and compare them by identity, the printer name and the scale
// by value; the dialog builds a fresh page list for every job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/printing/print_layout.h"

namespace vantle::pdfvantle {

// Zero-based pages in print order.
using PrintPages = std::shared_ptr<const std::vector<std::int32_t>>;
// A printer driver's settings block (a Windows DEVMODE with the driver's private part).
using DriverSettings = std::shared_ptr<const std::vector<std::uint8_t>>;

struct PrintJob {
    std::string Printer;
    // Null when the driver gave no settings.
    DriverSettings DevMode;
    PrintPages Pages;
    PrintScale Scale = PrintScale::Fit;

    bool operator==(const PrintJob&) const = default;
};

struct PrintRequest {
    // The printer device context opened for this job; whoever prints the request deletes it.
    std::intptr_t DeviceContext = 0;
    PrintPages Pages;
    PrintScale Scale = PrintScale::Fit;

    PrintRequest() = default;
    PrintRequest(std::intptr_t deviceContext, PrintPages pages, PrintScale scale)
        : DeviceContext(deviceContext), Pages(std::move(pages)), Scale(scale) {}
    // Pages first to last, both counted from 1 and included, fitted; none when last comes before first. The
    // caller keeps them within the document; they are not checked here.
    PrintRequest(std::intptr_t deviceContext, std::int32_t firstPage, std::int32_t lastPage);

    bool operator==(const PrintRequest&) const = default;
};

}  // namespace vantle::pdfvantle
