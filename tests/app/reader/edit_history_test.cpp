// The undo list of working copies, on real files.
#include "app/reader/edit_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/errors.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Runs EditHistory against real files and checks both its list and what is left on disk. The
// fixture writes the opened file before each test, Copy writes a numbered file beside it, and Push
// hands that path to the history. The opened file is entry 0, so n pushes give n + 1 entries.
// Dropping an entry also deletes its file, which is why the tests look at the folder as well as
// the list, and why the opened file must keep its bytes throughout.
class EditHistoryTest : public ::testing::Test {
protected:
    EditHistoryTest() { WriteFile(original_, "%PDF-1.7 the user's own file"); }

    // A working copy as the change pipeline leaves one in the temp folder.
    fs::path Copy(int number) {
        const fs::path path = dir_ / ("copy" + std::to_string(number) + ".pdf");
        WriteFile(path, "working copy " + std::to_string(number));
        return path;
    }

    TempDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path original_ = dir_ / "opened.pdf";
};

TEST_F(EditHistoryTest, StartsAtTheOpenedFile) {
    EditHistory history(original_);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Index(), 0);
    EXPECT_EQ(history.Current(), original_);
    EXPECT_EQ(history.Original(), original_);
    EXPECT_FALSE(history.IsModified());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    // A refused step must throw and leave the index where it was, which the last check confirms.
    EXPECT_THROW(history.Undo(), InvalidOperationException);
    EXPECT_THROW(history.Redo(), InvalidOperationException);
    EXPECT_EQ(history.Index(), 0);
}

TEST_F(EditHistoryTest, TheFiftyFirstChangeDeletesTheOldestWorkingCopy) {
    EditHistory history(original_);
    for (int i = 1; i <= 50; ++i) history.Push(Copy(i));
    EXPECT_EQ(history.Count(), 51);
    EXPECT_EQ(history.Index(), 50);
    EXPECT_TRUE(fs::exists(dir_ / "copy1.pdf"));

    // A 52nd entry would pass the limit of 51, so entry 1 (copy1) goes rather than entry 0, the
    // opened file. The rest move down one place, so the index stays 50.
    history.Push(Copy(51));
    EXPECT_EQ(history.Count(), 51);
    EXPECT_EQ(history.Index(), 50);
    EXPECT_FALSE(fs::exists(dir_ / "copy1.pdf"));
    EXPECT_TRUE(fs::exists(dir_ / "copy2.pdf"));
    EXPECT_EQ(history.Versions()[1], dir_ / "copy2.pdf");
    // Undo reaches the opened file in 50 steps; the state after the first change is gone.
    for (int i = 0; i < 50; ++i) history.Undo();
    EXPECT_EQ(history.Current(), original_);
    EXPECT_FALSE(history.IsModified());
    EXPECT_TRUE(history.CanRedo());
    EXPECT_THROW(history.Undo(), InvalidOperationException);
    EXPECT_EQ(ReadFile(original_), "%PDF-1.7 the user's own file");
}

TEST_F(EditHistoryTest, AChangeAfterUndoDeletesTheRedoFiles) {
    EditHistory history(original_);
    for (int i = 1; i <= 3; ++i) history.Push(Copy(i));
    // From index 3 two steps lead to index 1, and copy2 and copy3 stay on disk for redo until the
    // next push.
    EXPECT_EQ(history.Undo(), dir_ / "copy2.pdf");
    EXPECT_EQ(history.Undo(), dir_ / "copy1.pdf");
    EXPECT_TRUE(history.CanRedo());
    EXPECT_TRUE(history.IsModified());

    history.Push(Copy(4));
    EXPECT_FALSE(fs::exists(dir_ / "copy2.pdf"));
    EXPECT_FALSE(fs::exists(dir_ / "copy3.pdf"));
    EXPECT_TRUE(fs::exists(dir_ / "copy1.pdf"));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_THROW(history.Redo(), InvalidOperationException);
    EXPECT_EQ(history.Versions(), (std::vector<fs::path>{original_, dir_ / "copy1.pdf", dir_ / "copy4.pdf"}));
    EXPECT_EQ(history.Index(), 2);
    EXPECT_EQ(history.Undo(), dir_ / "copy1.pdf");
    EXPECT_EQ(history.Redo(), dir_ / "copy4.pdf");
}

TEST_F(EditHistoryTest, DeletingTheWorkingCopiesLeavesTheOpenedFileAsItWas) {
    const std::string before = ReadFile(original_);
    EditHistory history(original_);
    for (int i = 1; i <= 4; ++i) history.Push(Copy(i));
    history.Undo();
    // A working copy that is already gone is dropped all the same.
    fs::remove(dir_ / "copy2.pdf");
    // The index is 3 here, so copy4 lies on the redo side: the deletion has to cover both sides of
    // the index.
    history.DeleteWorkingCopies();
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Index(), 0);
    EXPECT_EQ(history.Current(), original_);
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(fs::exists(dir_ / ("copy" + std::to_string(i) + ".pdf"))) << i;
    EXPECT_EQ(ReadFile(original_), before);
    // With only the opened file left, a second call must find nothing to delete.
    history.DeleteWorkingCopies();
    EXPECT_EQ(ReadFile(original_), before);
}

}  // namespace
}  // namespace vantle::pdfvantle
