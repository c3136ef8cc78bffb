// The print dialog over a sample model for ui_shot: two stand-in printers with a Letter sheet and a landscape
// page turned on it, or no printer at all. This machine has no printer back end, so the printers are made up.
#pragma once

#include <memory>

#include "ui/shell/dialog_window.h"

namespace vantle::ui_shot {

std::unique_ptr<DialogWindow> MakeSamplePrintDialog(bool withPrinters);

}  // namespace vantle::ui_shot
