// The compare page in the real shell window for ui_shot: the product module over a throw-away data root, its
// worker the given program, and the page either empty or after comparing two files.
#pragma once

#include <QString>
#include <memory>

#include "sample_tools.h"

namespace vantle::ui_shot {

// The shell showing the compare page; with both paths it has compared them and shows the first changed page.
// The worker program is the folvary executable (run with --pdf-worker).
std::unique_ptr<ToolShot> MakeCompareShot(const QString& dataRoot, const QString& workerProgram,
                                          const QString& original, const QString& changed);

}  // namespace vantle::ui_shot
