// The version history window over its real model, offscreen and without any QML warning: the empty state,
// the filled list with its preview, a row chosen with the keys and with the mouse, Delete, and Escape closing
// with no choice.
#include "app/reader/pdf_history_dialog.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "app/dialog_window_test.h"
#include "app/reader/reader_test_support.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/capturing_logger.h"

// The QML modules are static plugins, which the linker would drop without a reference from code.
// The macros declare symbols at global scope, so they stay outside the namespaces.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;

// Answers without suspending and whatever the bytes are, so the window's loads depend only on
// reading the snapshot. The page count and the number of pictures are both 2.
QCoro::Task<std::optional<PdfVersionPreview>> TwoPages(std::string) {
    QImage page(120, 170, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    co_return PdfVersionPreview{2, {page, page}};
}

class PdfHistoryDialogTest : public vantle::testing::DialogWindowTest {
protected:
    void SetUp() override {
        DialogWindowTest::SetUp();
        if (IsSkipped()) return;
        testing::LoadProductTexts();
    }

    // Stores the versions a minute apart, starting 50 hours ago, so that their order is certain.
    // The list comes newest first, and its first entry is passed as the document's present state.
    // With 0 versions there is no first entry, hence the check.
    PdfHistoryDialogViewModel& Open(int versions) {
        const std::string key = PdfVersionHistory::KeyFor(dir_ / "a.pdf");
        const auto start = UtcNow() - std::chrono::hours(50);
        for (int i = 1; i <= versions; ++i)
            store_->SaveBytes(key, "a.pdf", std::nullopt, "version " + std::to_string(i), "change",
                              start + std::chrono::minutes(i));
        std::vector<HistoryEntry> listed = WaitFor(history_.ListAsync(dir_ / "a.pdf"));
        const std::string current = listed.empty() ? std::string() : listed[0].Hash;
        // The hash was copied out above because the list is moved away here. The model is kept by
        // the fixture, since the window works on it through a plain pointer.
        auto& model = Keep<PdfHistoryDialogViewModel>(history_, QStringLiteral("a.pdf"), current, 2, 4096,
                                                      std::move(listed), TwoPages);
        Show(std::make_unique<PdfHistoryDialog>(&model, owner_));
        return model;
    }
    // The rows the list has made, in order.
    std::vector<QQuickItem*> Rows() {
        // Walks the item tree breadth first from the window's content. The order of child items
        // need not be the order on screen, so the rows found are sorted by y. The pointers hold
        // only while the list keeps those rows, so ask again after a change.
        std::vector<QQuickItem*> rows;
        QList<QQuickItem*> pending{Window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == QLatin1String("versionRow") && item->isVisible()) rows.push_back(item);
            pending.append(item->childItems());
        }
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return rows;
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<FileHistoryStore> store_ = std::make_shared<FileHistoryStore>(
        dir_ / "history", FileHistoryStore::ProductMaxPerDocument, FileHistoryStore::ProductMaxTotalBytes);
    PdfVersionHistory history_{store_, Logger(std::make_shared<vantle::testing::CapturingLogger>())};
};

TEST_F(PdfHistoryDialogTest, TheEmptyStateHasItsTextAndNoActions) {
    Open(0);
    QQuickWindow* window = Window();
    EXPECT_EQ(window->title(), QStringLiteral("Version history"));
    EXPECT_EQ(window->size(), QSize(1040, 680));
    EXPECT_EQ(window->minimumSize(), QSize(760, 460));
    EXPECT_TRUE(Item("closeButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));
    EXPECT_TRUE(Shown("emptyState"));
    EXPECT_FALSE(Shown("mainArea"));
    EXPECT_EQ(Item("count")->property("text").toString(), QStringLiteral("0 versions kept on this device"));
    // These three act on a chosen version, and there is none here. Close needs none and stays
    // enabled.
    for (const char* button : {"deleteButton", "openCopyButton", "restoreButton"})
        EXPECT_FALSE(Item(button)->isEnabled()) << button;
    EXPECT_TRUE(Item("closeButton")->isEnabled());
    Click(Item("closeButton"));
    EXPECT_TRUE(Closed());
}

TEST_F(PdfHistoryDialogTest, RowsAreChosenWithKeysAndMouseDeletedWithDeleteAndEscapeClosesWithNoChoice) {
    PdfHistoryDialogViewModel& model = Open(3);
    // The wait ends when the model has loaded; Settle then gives the window time to catch up
    // before its items are read.
    ASSERT_TRUE(testing::WaitUntil([&] { return !model.IsLoading(); }, 5000));
    Settle();
    EXPECT_TRUE(Shown("mainArea"));
    EXPECT_FALSE(Shown("emptyState"));
    EXPECT_EQ(Item("title")->property("text").toString(), QStringLiteral("a.pdf"));
    std::vector<QQuickItem*> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Row 0 is the document as it is now, so the dialog opens on the newest version that differs
    // from it.
    EXPECT_EQ(model.SelectedIndex(), 1);
    EXPECT_TRUE(rows[1]->property("highlighted").toBool());
    EXPECT_EQ(Item("compareSummary")->property("text").toString(), model.CompareSummary());
    EXPECT_FALSE(model.CompareSummary().isEmpty());
    EXPECT_TRUE(Item("restoreButton")->isEnabled());

    // Down moves to the last row, the mouse back to the first.
    Key(Qt::Key_Down);
    Settle();
    EXPECT_EQ(model.SelectedIndex(), 2);
    // Still the pointers from the first look: moving the selection has not changed the rows.
    Click(rows[0]);
    Settle();
    EXPECT_EQ(model.SelectedIndex(), 0);
    // The click started another load, and the summary belongs to the chosen row only once that
    // load has ended.
    ASSERT_TRUE(testing::WaitUntil([&] { return !model.IsLoading(); }, 5000));
    Settle();
    EXPECT_EQ(Item("compareSummary")->property("text").toString(),
              QStringLiteral("This is the document as it is now."));

    // Delete removes the chosen row; the one after it is chosen.
    Key(Qt::Key_Delete);
    // Deleting goes on after the key press returns, so the test waits for the model's count before
    // it looks at the rows.
    ASSERT_TRUE(testing::WaitUntil([&] { return model.Items()->Count() == 2; }, 5000));
    Settle();
    EXPECT_EQ(Rows().size(), 2u);
    // Row 0 was deleted and the index stays 0, which now means the former row 1.
    EXPECT_EQ(model.SelectedIndex(), 0);
    EXPECT_EQ(Item("count")->property("text").toString(), QStringLiteral("2 versions kept on this device"));

    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    // Escape has to leave the action at None, so that whoever opened the window neither restores
    // nor opens anything.
    EXPECT_EQ(model.Action(), PdfHistoryAction::None);
    // Closed: the preview is let go.
    EXPECT_TRUE(model.PreviewPages().isEmpty());
}

}  // namespace
}  // namespace vantle::pdfvantle
