// The organizer's arrangement, selection and undo, over a worker that only answers the opens written for it:
// the thumbnail window is put past the cards, so nothing but the opens reaches the worker.
#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/worker/pdf_worker_host.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfWireWriter;

// The open reply of a document whose pages have the sizes.
void OpenReplyOf(PdfWireWriter& w, int id, const std::vector<std::pair<double, double>>& sizes) {
    w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
    w.WriteInt32(id);
    w.WriteInt32(static_cast<std::int32_t>(sizes.size()));
    for (const auto& [width, height] : sizes) {
        w.WriteFloat64(width);
        w.WriteFloat64(height);
    }
    for (int i = 0; i < 9; ++i) w.WriteText("");
    w.WriteBool(false);
    for (int i = 0; i < 3; ++i) w.WriteBool(true);
    w.WriteInt32(0);
    w.WriteBool(false);
}

const std::vector<std::pair<double, double>> Portrait(int pages) {
    return std::vector<std::pair<double, double>>(static_cast<std::size_t>(pages), {600, 800});
}

class OrganizerArrangementTest : public ReaderFixture {
protected:
    // The files the worker opens in turn, each with its letters ("ABCDE": five pages).
    void Start(const std::vector<std::string>& files) {
        std::string script;
        for (std::size_t i = 0; i < files.size(); ++i) {
            script += Script([&](PdfWireWriter& w) {
                OpenReplyOf(w, static_cast<int>(i) + 1, Portrait(static_cast<int>(files[i].size())));
            });
            letters_["f" + std::to_string(i) + ".pdf"] = files[i];
        }
        client_ = PdfWorkerClient::Create(ScriptedWorkers({script}));
        organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), client_, nullptr);
        organizer_->SetVisibleRange(1'000'000, 1'000'000);
    }
    void TearDown() override {
        organizer_.reset();
        client_.reset();
        ReaderFixture::TearDown();
    }

    bool Add(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) paths.append((dir_ / name.toStdString()).string().c_str());
        return WaitFor(organizer_->AddFilesAsync(paths, false));
    }

    // The arrangement as letters; a blank card is "_", a turned card carries its turns ("B1").
    std::string Order() const {
        std::string order;
        for (int i = 0; i < organizer_->PageCount(); ++i) {
            OrganizerPage* card = organizer_->PageAt(i);
            if (card->IsBlank()) {
                order += "_";
            } else {
                order +=
                    letters_.at(card->Source()->Name.toStdString())[static_cast<std::size_t>(card->Page())];
            }
            if (card->Turns() != 0) order += std::to_string(card->Turns());
        }
        return order;
    }
    std::string SelectedLetters() const {
        std::string selected;
        for (OrganizerPage* card : organizer_->Selected())
            selected +=
                card->IsBlank()
                    ? '_'
                    : letters_.at(card->Source()->Name.toStdString())[static_cast<std::size_t>(card->Page())];
        return selected;
    }
    // Selects the cards at the one-based positions.
    void Select(std::initializer_list<int> positions) {
        organizer_->SelectNone();
        for (int position : positions) organizer_->Click(organizer_->PageAt(position - 1), true, false);
    }

    std::shared_ptr<PdfWorkerClient> client_;
    std::unique_ptr<OrganizerPageViewModel> organizer_;
    std::map<std::string, std::string> letters_;
};

TEST_F(OrganizerArrangementTest, ArrangementTableOnFiveCards) {
    struct Case {
        std::initializer_list<int> selected;
        std::function<void(OrganizerPageViewModel&)> operation;
        std::string order;
        std::string selectedAfter;
    };
    const std::vector<std::pair<std::string, Case>> cases = {
        {"reverse", {{2, 4}, [](auto& o) { o.Reverse(); }, "ADCBE", "DB"}},
        {"move to end", {{2, 4}, [](auto& o) { o.MoveSelectedTo(5); }, "ACEBD", "BD"}},
        {"move to start", {{2, 4}, [](auto& o) { o.MoveSelectedTo(0); }, "BDACE", "BD"}},
        {"move to 2", {{2, 4}, [](auto& o) { o.MoveSelectedTo(2); }, "ABDCE", "BD"}},
        {"move left", {{2, 4}, [](auto& o) { o.MoveLeft(); }, "BDACE", "BD"}},
        {"move right", {{2, 4}, [](auto& o) { o.MoveRight(); }, "ACEBD", "BD"}},
        {"duplicate", {{2, 4}, [](auto& o) { o.Duplicate(); }, "ABCDBDE", "BD"}},
        {"block left", {{2, 3}, [](auto& o) { o.MoveLeft(); }, "BCADE", "BC"}},
        {"block right", {{2, 3}, [](auto& o) { o.MoveRight(); }, "ADBCE", "BC"}},
        {"reverse all", {{}, [](auto& o) { o.Reverse(); }, "EDCBA", ""}},
        {"rotate all", {{}, [](auto& o) { o.RotateRight(); }, "A1B1C1D1E1", ""}},
        {"delete nothing", {{}, [](auto& o) { o.Delete(); }, "ABCDE", ""}},
        {"duplicate nothing", {{}, [](auto& o) { o.Duplicate(); }, "ABCDE", ""}},
        {"move nothing", {{}, [](auto& o) { o.MoveSelectedTo(3); }, "ABCDE", ""}},
        {"delete", {{2, 4}, [](auto& o) { o.Delete(); }, "ACE", ""}},
        {"blank after last selected", {{2, 4}, [](auto& o) { o.InsertBlank(); }, "ABCD_E", "BD"}},
    };
    Start({"ABCDE"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    const auto original = organizer_->State();
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        organizer_->Restore(original);
        for (int i = 0; i < organizer_->PageCount(); ++i) organizer_->PageAt(i)->SetTurns(0);
        Select(c.selected);
        const bool changes = c.order != "ABCDE";
        const auto before = organizer_->State();
        std::vector<OrganizerPage*> old;
        for (const auto& [card, turns] : before) old.push_back(card);
        c.operation(*organizer_);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(SelectedLetters(), c.selectedAfter);
        for (int i = 0; i < organizer_->PageCount(); ++i) EXPECT_EQ(organizer_->PageAt(i)->Position(), i + 1);
        if (name == "duplicate") {
            // Only the copies are selected, and they are new cards.
            for (OrganizerPage* card : organizer_->Selected())
                EXPECT_EQ(std::find(old.begin(), old.end(), card), old.end());
        }
        // Every change is one undo step back to where it started.
        if (changes) {
            organizer_->Undo();
            EXPECT_EQ(Order(), "ABCDE");
        }
    }
}

TEST_F(OrganizerArrangementTest, BlankCardsTakeTheLastDisplayedSize) {
    Start({"ABC"});
    // With no cards a blank is A4-like and undoable.
    organizer_->InsertBlank();
    ASSERT_EQ(organizer_->PageCount(), 1);
    EXPECT_EQ(organizer_->PageAt(0)->Size(), (pdfengine::PdfPageSize{595, 842}));
    EXPECT_EQ(organizer_->PageAt(0)->Label(), QString("Blank page"));
    organizer_->Undo();
    EXPECT_EQ(organizer_->PageCount(), 0);

    ASSERT_TRUE(Add({"f0.pdf"}));
    organizer_->PageAt(2)->SetTurns(1);
    organizer_->InsertBlank();
    EXPECT_EQ(Order(), "ABC1_");
    // A landscape blank after a turned portrait page; turned itself, it is written with its sides swapped.
    OrganizerPage* blank = organizer_->PageAt(3);
    EXPECT_EQ(blank->Size(), (pdfengine::PdfPageSize{800, 600}));
    blank->SetTurns(1);
    const auto plan = blank->ToPlan(organizer_->Sources());
    EXPECT_EQ(plan.Source, pdfengine::PdfPagePlan::Blank);
    EXPECT_EQ(plan.QuarterTurns, 0);
    EXPECT_EQ(plan.BlankWidth, 600);
    EXPECT_EQ(plan.BlankHeight, 800);
    EXPECT_EQ(organizer_->PageAt(0)->Label(), QString("Page 1 · f0.pdf"));
}

TEST_F(OrganizerArrangementTest, InterleaveTakesTheOtherFileInTurns) {
    Start({"123", "abcde", "abcde"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    WaitFor(organizer_->InterleaveWithAsync(QString::fromStdString((dir_ / "f1.pdf").string())));
    EXPECT_EQ(Order(), "1a2b3cde");
    organizer_->Undo();
    EXPECT_EQ(Order(), "123");
    organizer_->SetInterleaveReverse(true);
    WaitFor(organizer_->InterleaveWithAsync(QString::fromStdString((dir_ / "f2.pdf").string())));
    EXPECT_EQ(Order(), "1e2d3cba");
    // Undone interleaves keep their sources (they still count as files).
    EXPECT_EQ(organizer_->Sources().size(), 3u);
    EXPECT_EQ(organizer_->Summary(), QString("8 pages from 3 files · 0 selected"));
}

TEST_F(OrganizerArrangementTest, AnInterleaveThatCannotOpenItsFileChangesNothing) {
    Start({"AB"});
    // Files come through the picker of the add command.
    dialogs_->filesToOpen = {QString::fromStdString((dir_ / "f0.pdf").string())};
    WaitFor(static_cast<AsyncCommand*>(organizer_->AddFilesCommand())->ExecuteAsync());
    EXPECT_EQ(Order(), "AB");
    EXPECT_EQ(dialogs_->lastTitle, QString("Add PDF files"));
    organizer_->Undo();
    organizer_->Redo();
    // Nothing chosen: nothing happens.
    dialogs_->filesToOpen = {};
    WaitFor(organizer_->Interleave());
    EXPECT_EQ(dialogs_->lastTitle, QString("Choose the PDF to interleave"));
    // The worker has no answer left: the open fails with one notice, and neither the cards nor the undo and
    // redo steps change.
    dialogs_->filesToOpen = {QString::fromStdString((dir_ / "other.pdf").string())};
    WaitFor(organizer_->Interleave());
    EXPECT_EQ(Order(), "AB");
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_EQ(organizer_->Sources().size(), 1u);
    EXPECT_TRUE(organizer_->CanUndo());
    EXPECT_FALSE(organizer_->CanRedo());
    organizer_->Undo();
    EXPECT_EQ(Order(), "");
    EXPECT_FALSE(organizer_->CanUndo());
}

TEST_F(OrganizerArrangementTest, ThreeTurnsEachWayAndSixUndos) {
    Start({"AB"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    Select({2});
    std::vector<std::string> seen{Order()};
    for (int i = 0; i < 3; ++i) {
        organizer_->RotateLeft();
        seen.push_back(Order());
    }
    for (int i = 0; i < 3; ++i) {
        organizer_->RotateRight();
        seen.push_back(Order());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"AB", "AB3", "AB2", "AB1", "AB2", "AB3", "AB"}));
    EXPECT_EQ(organizer_->PageAt(1)->ThumbnailHeight(), 132.0 * 800 / 600);
    for (int i = 5; i >= 0; --i) {
        ASSERT_TRUE(organizer_->UndoCommand()->CanExecute());
        organizer_->UndoCommand()->Execute();
        EXPECT_EQ(Order(), seen[static_cast<std::size_t>(i)]);
    }
    // The added file is the first step of all.
    organizer_->Undo();
    EXPECT_EQ(Order(), "");
    EXPECT_FALSE(organizer_->UndoCommand()->CanExecute());
    // Redo walks forward again, and any change clears what is left to redo.
    organizer_->Redo();
    organizer_->Redo();
    EXPECT_EQ(Order(), "AB3");
    EXPECT_TRUE(organizer_->RedoCommand()->CanExecute());
    organizer_->SelectNone();
    organizer_->Reverse();
    EXPECT_FALSE(organizer_->CanRedo());
    EXPECT_FALSE(organizer_->RedoCommand()->CanExecute());
    EXPECT_EQ(Order(), "B3A");
}

TEST_F(OrganizerArrangementTest, RangeClicksNeedAnAnchorStillInPlace) {
    Start({"ABCDE"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    // No anchor yet: a range click selects only that card and becomes the anchor.
    organizer_->Click(organizer_->PageAt(1), false, true);
    EXPECT_EQ(SelectedLetters(), "B");
    organizer_->Click(organizer_->PageAt(3), false, true);
    EXPECT_EQ(SelectedLetters(), "BCD");
    // Range wins over toggle; the anchor stays B.
    organizer_->Click(organizer_->PageAt(0), true, true);
    EXPECT_EQ(SelectedLetters(), "AB");
    // The anchor deleted: the next range click starts over.
    Select({2});
    organizer_->Delete();
    EXPECT_EQ(Order(), "ACDE");
    organizer_->Click(organizer_->PageAt(2), false, true);
    EXPECT_EQ(SelectedLetters(), "D");
    organizer_->Click(organizer_->PageAt(0), false, true);
    EXPECT_EQ(SelectedLetters(), "ACD");
    // Selection is no undo step.
    organizer_->SelectAll();
    organizer_->Undo();
    EXPECT_EQ(Order(), "ABCDE");
}

TEST_F(OrganizerArrangementTest, EachAddedFileIsItsOwnUndoStep) {
    Start({"AB", "CD", "EF", "GH"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    // With A selected both files land right after it, so the later one comes first.
    Select({1});
    ASSERT_TRUE(Add({"f1.pdf", "f2.pdf"}));
    EXPECT_EQ(Order(), "AEFCDB");
    EXPECT_EQ(organizer_->Summary(), QString("6 pages from 3 files · 1 selected"));
    organizer_->Undo();
    EXPECT_EQ(Order(), "ACDB");
    organizer_->Undo();
    EXPECT_EQ(Order(), "AB");
    // Without a selection the files follow one another at the end.
    organizer_->SelectNone();
    ASSERT_TRUE(Add({"f3.pdf"}));
    EXPECT_EQ(Order(), "ABGH");
    EXPECT_FALSE(organizer_->CanRedo());
}

TEST_F(OrganizerArrangementTest, SplitGroupsFollowTheSettings) {
    Start({"ABCDEFGHIJ"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    const auto sizes = [&] {
        std::vector<std::size_t> result;
        for (const auto& group : organizer_->SplitGroups()) result.push_back(group.size());
        return result;
    };
    using Sizes = std::vector<std::size_t>;
    organizer_->SetSplitSize(3.0);
    EXPECT_EQ(sizes(), (Sizes{3, 3, 3, 1}));
    for (const std::optional<double> size :
         {std::optional<double>(), std::optional<double>(0.5), std::optional<double>(1.0)}) {
        organizer_->SetSplitSize(size);
        EXPECT_EQ(sizes().size(), 10u);
    }
    organizer_->SetSplitSize(2.9);
    EXPECT_EQ(sizes().size(), 5u);
    organizer_->SetSplitEachPage(true);
    EXPECT_EQ(sizes().size(), 10u);
    organizer_->SetSplitBeforeSelected(true);
    organizer_->SetSplitEveryN(false);
    EXPECT_TRUE(organizer_->SplitBeforeSelected());
    EXPECT_EQ(sizes(), (Sizes{10}));
    Select({1});
    EXPECT_EQ(sizes(), (Sizes{10}));
    Select({2, 5});
    EXPECT_EQ(sizes(), (Sizes{1, 3, 6}));
}

TEST_F(OrganizerArrangementTest, NothingChangesTheCardsWhileBusy) {
    Start({"ABC"});
    ASSERT_TRUE(Add({"f0.pdf"}));
    Select({2});
    organizer_->RotateRight();
    // A save that cannot finish: the worker has no more answers, so its compose fails, but only after the
    // arrangement commands below ran against the busy page.
    dialogs_->fileToSave = QString::fromStdString((dir_ / "out.pdf").string());
    auto save = organizer_->SaveAsCommand();
    save->Execute();
    // The picker answers at once; the write is now waiting for the worker.
    ASSERT_TRUE(WaitUntil([&] { return organizer_->IsBusy(); }));
    EXPECT_FALSE(organizer_->CanSave());
    EXPECT_FALSE(organizer_->UndoCommand()->CanExecute());
    organizer_->RotateRight();
    organizer_->Delete();
    organizer_->Duplicate();
    organizer_->InsertBlank();
    organizer_->Reverse();
    organizer_->MoveSelectedTo(0);
    organizer_->Undo();
    WaitFor(organizer_->Clear());
    EXPECT_FALSE(
        WaitFor(organizer_->AddFilesAsync({QString::fromStdString((dir_ / "f0.pdf").string())}, false)));
    EXPECT_EQ(Order(), "AB1C");
    // The selection may still change.
    organizer_->SelectAll();
    EXPECT_EQ(SelectedLetters(), "ABC");
    ASSERT_TRUE(WaitUntil([&] { return !organizer_->IsBusy(); }));
    EXPECT_TRUE(organizer_->UndoCommand()->CanExecute());
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.pdf"));
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
