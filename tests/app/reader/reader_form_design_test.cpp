// Form design through the reader against the real worker: fields made by click and by drag with the proposed
// names, a radio group with two on-states, a drop-down with three choices, moving, exact size, duplicating
// and deleting, each checked with qpdf; and a protected document refusing every field change.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "app/forms/field_properties_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "common/json.h"
#include "core/async.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfFieldType;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

struct QpdfField {
    std::string Name, Type;
    std::vector<double> Rect;
    std::vector<std::string> States;  // on-state names of a check box or radio button
    std::vector<std::string> Choices;
};

class ReaderFormDesignTest : public ReaderFixture {
protected:
    // One blank US Letter page.
    fs::path BlankPdf(const std::string& name) {
        const fs::path path = dir_.Path() / "files" / name;
        fs::create_directories(path.parent_path());
        const fs::path file = dir_.Path() / "blank.py";
        std::ofstream(file) << "import sys\nfrom reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\nc.showPage()\nc.save()\n";
        RunToolChecked({fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", file.string(), path.string()});
        return path;
    }

    // Every widget as qpdf reads the file, after checking the file's structure.
    static std::vector<QpdfField> Fields(const QString& path) {
        const auto check = RunTool({"qpdf", "--check", path.toStdString()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const Json json = Json::parse(RunToolChecked({"qpdf", "--json", path.toStdString()}));
        std::vector<QpdfField> fields;
        const Json& objects = json.at("qpdf").at(1);
        // A value, or the object a reference names.
        const auto resolve = [&](const Json& value) -> const Json& {
            if (!value.is_string() || !value.get<std::string>().ends_with(" R")) return value;
            const Json& object = objects.at("obj:" + value.get<std::string>());
            return object.contains("value") ? object.at("value") : object;
        };
        for (const Json& f : json.at("acroform").at("fields")) {
            QpdfField field{f.at("fullname").get<std::string>(), f.at("fieldtype").get<std::string>(), {}, {}, {}};
            const Json& widget = resolve(f.at("annotation").at("object"));
            for (const Json& n : widget.at("/Rect")) field.Rect.push_back(n.get<double>());
            if (widget.contains("/AP")) {
                const Json& normal = resolve(resolve(widget.at("/AP")).at("/N"));
                if (normal.is_object() && !normal.contains("stream")) {
                    for (const auto& [state, appearance] : normal.items())
                        if (state != "/Off") field.States.push_back(state.substr(1));
                }
            }
            for (const Json& choice : f.at("choices")) field.Choices.push_back(choice.get<std::string>());
            fields.push_back(field);
        }
        return fields;
    }

    // The properties dialog answered with OK, after the script's changes to its model.
    void AnswerDialogs(std::function<void(FieldPropertiesViewModel&)> change = {}) {
        dialogs_->dialogScript = [this, change](QObject* model) -> QCoro::Task<> {
            auto* properties = qobject_cast<FieldPropertiesViewModel*>(model);
            if (properties != nullptr) {
                proposed_.append(properties->Name());
                exportValues_.append(properties->ExportValue());
                if (change) change(*properties);
                properties->OkCommand()->Execute(QVariant());
            }
            co_return;
        };
    }

    QStringList proposed_;
    QStringList exportValues_;
};

TEST_F(ReaderFormDesignTest, FieldsAreMadeMovedSizedCopiedAndDeleted) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, BlankPdf("blank.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(2);
    EXPECT_FALSE(reader->CanUseForm());
    AnswerDialogs();
    const auto view = [&](double x, double y) { return reader->SelectedDocument()->ToView(*reader->SelectedDocument()->Page(0), x, y); };
    const auto page = [&] { return reader->SelectedDocument()->Page(0); };

    // A click with the text tool: the default 180 × 20 points from the pointer to the right and downwards.
    ASSERT_TRUE(WaitFor(reader->CreateFieldAsync(page(), MarkTool::FieldText, {view(100, 700), view(101, 701)})));
    EXPECT_TRUE(reader->CanUseForm());
    // A drag from bottom-right to top-left with the check box tool: a square of the smaller side, top-left kept.
    ASSERT_TRUE(WaitFor(reader->CreateFieldAsync(page(), MarkTool::FieldCheck, {view(150, 560), view(100, 600)})));
    // Two radio buttons in one group, and a drop-down.
    ASSERT_TRUE(WaitFor(reader->CreateFieldAsync(page(), MarkTool::FieldRadio, {view(100, 500)})));
    ASSERT_TRUE(WaitFor(reader->CreateFieldAsync(page(), MarkTool::FieldRadio, {view(130, 500)})));
    ASSERT_TRUE(WaitFor(reader->CreateFieldAsync(page(), MarkTool::FieldCombo, {view(100, 400)})));
    EXPECT_EQ(proposed_, (QStringList{"Text1", "Check1", "Group1", "Group1", "Dropdown1"}));
    EXPECT_EQ(exportValues_[2], "Choice 1");
    EXPECT_EQ(exportValues_[3], "Choice 2");

    auto fields = Fields(reader->SelectedDocument()->WorkingPath());
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].Name, "Text1");
    EXPECT_EQ(fields[0].Rect, (std::vector<double>{100, 680, 280, 700}));
    EXPECT_EQ(fields[1].Name, "Check1");
    EXPECT_EQ(fields[1].Rect, (std::vector<double>{100, 560, 140, 600}));
    EXPECT_EQ(fields[2].Name, "Group1");
    EXPECT_EQ(fields[3].Name, "Group1");
    EXPECT_EQ(fields[2].States, (std::vector<std::string>{"Choice1"}));
    EXPECT_EQ(fields[3].States, (std::vector<std::string>{"Choice2"}));
    EXPECT_EQ(fields[4].Choices, (std::vector<std::string>{"Choice 1", "Choice 2", "Choice 3"}));
    const int afterCreate = reader->SelectedDocument()->History()->Count();

    // Select the text field, move it by its frame, then size it exactly.
    ASSERT_TRUE(WaitFor(reader->SelectFieldAtAsync(page(), view(150, 690).x(), view(150, 690).y())));
    MarkFrame frame = page()->Frame().value();
    frame.Left += 2 * 96 / 72.0 * 10;  // 10 points to the right
    ASSERT_TRUE(WaitFor(reader->PlaceSelectedFieldAsync(frame)));
    ASSERT_TRUE(reader->HasSelectedField());
    dialogs_->pageAnswer = QStringLiteral("200x30");
    WaitFor(reader->ResizeField());
    fields = Fields(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(fields[0].Rect, (std::vector<double>{110, 670, 310, 700}));

    // Duplicated: Text2, 8 points below; then deleted again.
    ASSERT_TRUE(reader->HasSelectedField());
    WaitFor(reader->DuplicateField());
    fields = Fields(reader->SelectedDocument()->WorkingPath());
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[5].Name, "Text2");
    EXPECT_EQ(fields[5].Rect, (std::vector<double>{110, 632, 310, 662}));
    ASSERT_TRUE(reader->HasSelectedField());
    EXPECT_EQ(reader->SelectedField()->Name, "Text2");
    ASSERT_TRUE(WaitFor(reader->DeleteSelectedFieldAsync()));
    fields = Fields(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(fields.size(), 5u);
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), afterCreate + 4);

    // A copied radio button joins its group with an on-state of its own, 8 points below.
    ASSERT_TRUE(WaitFor(reader->SelectFieldAtAsync(page(), view(137, 493).x(), view(137, 493).y())));
    ASSERT_EQ(reader->SelectedField()->Type, PdfFieldType::RadioButton);
    WaitFor(reader->DuplicateField());
    fields = Fields(reader->SelectedDocument()->WorkingPath());
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[5].Name, "Group1");
    EXPECT_EQ(fields[5].States, (std::vector<std::string>{"Choice3"}));
    EXPECT_EQ(fields[5].Rect, (std::vector<double>{130, 464, 144, 478}));
    EndReader(reader);
}

TEST_F(ReaderFormDesignTest, AProtectedDocumentTakesNoFieldAndLeavesNoWorkingCopy) {
    const fs::path plain = BlankPdf("plain.pdf");
    const fs::path locked = dir_.Path() / "files" / "locked.pdf";
    RunToolChecked({"qpdf", "--encrypt", "", "owner", "256", "--", plain.string(), locked.string()});
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, locked);
    ASSERT_NE(tab, nullptr);
    const QString working = tab->WorkingPath();
    const int before = tab->History()->Count();
    const QDir temp(context_->Temp().Root());
    const auto tempFiles = [&] { return temp.entryList(QDir::Files).size(); };
    const auto filesBefore = tempFiles();
    AnswerDialogs();
    const QPointF at = tab->ToView(*tab->Page(0), 100, 700);
    EXPECT_FALSE(WaitFor(reader->CreateFieldAsync(tab->Page(0), MarkTool::FieldText, {at})));
    auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()->Title(), QStringLiteral("Could not change the pages"));
    EXPECT_EQ(errors.back()->Message(), QStringLiteral("This document is protected: its password is needed to change it."));
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), working);
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), before);
    EXPECT_EQ(tempFiles(), filesBefore);
    EXPECT_EQ(dialogs_->dialogsShown, 0);  // refused before the properties dialog
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
