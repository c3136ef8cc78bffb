// The tool pages framework in the shell window for ui_shot: the test tools (tests/ui/tools/test_tools.h) and a
// catalog hub in a shell over a throw-away data root, showing one page in a chosen state.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QQuickWindow;

namespace vantle::ui_shot {

// The names --tool takes: "hub", "text", "text-run", "secret", "secret-revealed".
QStringList SampleToolNames();

// Keeps the context, the shell and its window alive while the shot is taken.
class ToolShot {
public:
    virtual ~ToolShot() = default;
    virtual QQuickWindow* Window() = 0;
};

// The shell window showing the page in that state; null for an unknown name.
std::unique_ptr<ToolShot> MakeToolShot(const QString& name, const QString& dataRoot);

}  // namespace vantle::ui_shot
