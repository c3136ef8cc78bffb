// The reader page's view tests: the real layout in a window of its own, offscreen, over a real context with a
// temporary data root and the real worker behind one shared client. Any QML warning fails a test.
#pragma once

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <filesystem>
#include <memory>

#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {

class ReaderViewFixture : public vantle::testing::QmlTest {
protected:
    // The program's window kind: an ApplicationWindow in the theme's font, whose text colour menus and panels
    // take.
    static constexpr const char* ProgramWindow =
        "import QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { font: Theme.uiFont }";

    // The program's controls style and the light theme, or the dark one for dark screenshots.
    void SetUp() override;
    void TearDown() override;

    // The reader page as the view registry builds it, in a window of the size given made from root's QML.
    ReaderPageView* Show(ReaderPageViewModel& reader, QSize size = QSize(1000, 760),
                         const QByteArray& root = ProgramWindow);
    // Events (items the lists let go are deleted too), then a frame (its polish pass included), then events.
    void Settle();
    ReaderPageView* View() const { return qobject_cast<ReaderPageView*>(view_.get()); }
    // The named item of the page, a shown one first; a ribbon tab's body is out of the visual tree while
    // another tab is shown. A name not found builds the ribbon bodies not built yet and is looked for again.
    QQuickItem* Part(const char* name) const;
    // Builds every ribbon tab's body, as choosing each tab once does.
    void BuildRibbonBodies() const;
    // The layout's "PageMenu" or "ThumbnailMenu", built as its first opening builds it.
    QObject* ContextMenu(const char* name) const;
    // Opens the file as the user does and lets the view show it.
    PdfTabViewModel* Open(ReaderPageViewModel& reader, const std::filesystem::path& file);
    // With FOLVARY_SHOTS set to a folder, the window as it is (in the dark theme with
    // FOLVARY_SHOTS_THEME=dark), for looking at.
    void Shot(const char* name);
    // A reader over the fixture's context and worker, kept in reader_ until the test ends.
    ReaderPageViewModel& NewReader();

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    QQuickWindow* window_ = nullptr;
    // Goes after the view that shows it and before the worker it uses.
    std::unique_ptr<ReaderPageViewModel> reader_;
    std::unique_ptr<QQuickItem> view_;
};

// The same with a reader made before each test.
class ReaderViewTest : public ReaderViewFixture {
protected:
    void SetUp() override {
        ReaderViewFixture::SetUp();
        if (!IsSkipped()) NewReader();
    }
};

}  // namespace vantle::pdfvantle::testing
