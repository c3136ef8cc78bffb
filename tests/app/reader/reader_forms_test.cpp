// Filling a form in place through the real worker on a two-page reportlab form: every kind of field, the
// editor's commit and Tab order, clearing and flattening, selection and the editor's life, and a value whose
// change does not go through coming back in its editor. qpdf reads the values back, pdftoppm the pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "app/forms/field_properties_view_model.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "support/form_pdf.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

using pdfengine::PdfFieldType;
using pdfengine::PdfFormField;
namespace fs = std::filesystem;

// qpdf's values of the form's fields by full name (text strings without their "u:", names without "/"); a
// radio group's value is its chosen button.
std::map<std::string, std::string> QpdfValues(const QString& path) {
    const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    std::map<std::string, std::string> values;
    for (const auto& entry : root["acroform"].toObject()["fields"].toArray()) {
        const QJsonObject field = entry.toObject();
        QString value = field["value"].isString() ? field["value"].toString() : QString();
        if (value.startsWith(QStringLiteral("u:"))) value = value.mid(2);
        if (value.startsWith(QLatin1Char('/'))) value = value.mid(1);
        values[field["fullname"].toString().toStdString()] = value.toStdString();
    }
    return values;
}

// The number of widget annotations qpdf finds on the pages.
int QpdfWidgets(const QString& path) {
    const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
    return static_cast<int>(QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                .object()["acroform"]
                                .toObject()["fields"]
                                .toArray()
                                .size());
}

// Page 1 of the file rendered by pdftoppm at 72 dpi (one pixel per point).
QImage Render(const QString& path, const fs::path& folder, const std::string& name) {
    const fs::path prefix = folder / name;
    vantle::testing::RunToolChecked(
        {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path.toStdString(), prefix.string()});
    return QImage(QString::fromStdString(prefix.string() + ".png"));
}

// Dark pixels inside a rectangle of page 1 given in PDF points (y up, 792 high).
int DarkPixels(const QImage& image, double left, double bottom, double right, double top) {
    int count = 0;
    for (int y = static_cast<int>(792 - top) + 1; y < static_cast<int>(792 - bottom) - 1; ++y) {
        for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right) - 1; ++x) {
            if (qGray(image.pixel(x, y)) < 100) ++count;
        }
    }
    return count;
}

const PdfFormField* Named(const std::vector<PdfFormField>& fields, const std::string& name, int nth = 0) {
    for (const PdfFormField& field : fields) {
        if (field.Name == name && nth-- == 0) return &field;
    }
    return nullptr;
}

class ReaderFormsTest : public ReaderFixture {
protected:
    fs::path Form(const std::string& name) {
        const fs::path path = dir_.Path() / "files" / name;
        fs::create_directories(path.parent_path());
        vantle::testing::WriteFormPdf(path, vantle::testing::FormLayout::TwoPages);
        return path;
    }
    PdfTabViewModel* OpenForm(ReaderPageViewModel& reader, const fs::path& path) {
        PdfTabViewModel* tab = Open(reader, path);
        if (tab != nullptr) tab->SetViewport(900, 700);
        return tab;
    }
    // The field of the selected tab's page as the worker reads it now.
    PdfFormField Field(ReaderPageViewModel& reader, int page, const std::string& name, int nth = 0) {
        const auto fields = WaitFor(reader.FieldsOfAsync(reader.SelectedDocument()->Page(page)));
        const PdfFormField* field = Named(fields, name, nth);
        EXPECT_NE(field, nullptr) << name;
        return field != nullptr ? *field : PdfFormField{};
    }
    // The centre of the field's widget in view units of its page.
    static QPointF Centre(const PdfTabViewModel& tab, const PdfFormField& field) {
        return tab.ToView(*tab.Page(field.Page), (field.Left + field.Right) / 2, (field.Bottom + field.Top) / 2);
    }
    void Activate(ReaderPageViewModel& reader, int page, const std::string& name, int nth = 0) {
        const PdfFormField field = Field(reader, page, name, nth);
        EXPECT_TRUE(WaitFor(reader.ActivateFieldAsync(reader.SelectedDocument()->Page(page), field))) << name;
    }
};

TEST(FieldBoxTest, PlacesItsLabelInsideAWideBoxAndBesideANarrowOne) {
    struct Case {
        double width, height;
        double size, left, top, labelWidth;
    };
    const Case cases[] = {
        // 40 wide: outside, 4 to the right, 160 wide, size 11; (20 - 14.85) / 2 from the top.
        {40, 20, 11, 44, (20 - 11 * 1.35) / 2, 160},
        // 100 x 30: inside at size 12 (30 x 0.55 = 16.5, clamped).
        {100, 30, 12, 4, (30 - 12 * 1.35) / 2, 92},
        // Exactly 48 wide is inside; a low box gets the smallest size and no negative top.
        {48, 10, 8, 4, 0, 40},
        {60, 18, 9.9, 4, (18 - 9.9 * 1.35) / 2, 52},
    };
    for (const Case& c : cases) {
        const FieldBox box{0, 0, c.width, c.height, false, false, QStringLiteral("Name"), false};
        EXPECT_NEAR(box.LabelSize(), c.size, 1e-9) << c.width;
        EXPECT_NEAR(box.LabelLeft(), c.left, 1e-9) << c.width;
        EXPECT_NEAR(box.LabelTop(), c.top, 1e-9) << c.width;
        EXPECT_NEAR(box.LabelWidth(), c.labelWidth, 1e-9) << c.width;
        EXPECT_TRUE(box.HasLabel());
    }
    EXPECT_FALSE((FieldBox{0, 0, 10, 10, false, false, QString(), false}).HasLabel());
    // Value equality over all eight members.
    const FieldBox a{1, 2, 3, 4, true, false, QStringLiteral("x"), false};
    FieldBox b = a;
    EXPECT_EQ(a, b);
    b.Designing = true;
    EXPECT_NE(a, b);
}

TEST(FieldDraftTest, SizesItsEditorAndAnnouncesOnlyRealChanges) {
    PdfFormField field;
    field.Type = PdfFieldType::Text;
    field.Value = "Ann";
    struct Case {
        bool multiline;
        double height;
        double shownHeight, fontSize;
    };
    const Case cases[] = {{true, 80, 80, 12}, {false, 10, 16, 16 * 0.62}, {false, 50, 50, 22}, {false, 20, 20, 12.4}};
    for (const Case& c : cases) {
        field.Multiline = c.multiline;
        FieldDraft draft(nullptr, field, MarkFrame{5, 6, 10, c.height, true});
        EXPECT_DOUBLE_EQ(draft.Width(), 24);
        EXPECT_DOUBLE_EQ(draft.Height(), c.shownHeight);
        EXPECT_NEAR(draft.FontSize(), c.fontSize, 1e-9);
        EXPECT_TRUE(draft.IsText());
        EXPECT_EQ(draft.Text(), QStringLiteral("Ann"));
        EXPECT_EQ(draft.OptionIndex(), -1);
    }
    // The file's line ends read as the editor's.
    EXPECT_EQ(FieldDraft::EditorText("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd"));
    PdfFormField list;
    list.Type = PdfFieldType::ListBox;
    list.Options = {"Red", "Green"};
    list.Selected = {1};
    FieldDraft draft(nullptr, list, MarkFrame{0, 0, 100, 40, true});
    EXPECT_TRUE(draft.IsChoice());
    EXPECT_EQ(draft.Options(), (QStringList{QStringLiteral("Red"), QStringLiteral("Green")}));
    EXPECT_EQ(draft.OptionIndex(), 1);
    QSignalSpy options(&draft, &FieldDraft::optionIndexChanged);
    QSignalSpy texts(&draft, &FieldDraft::textChanged);
    draft.SetOptionIndex(1);
    draft.SetText(QString());
    EXPECT_EQ(options.count() + texts.count(), 0);
    draft.SetOptionIndex(0);
    draft.SetText(QStringLiteral("x"));
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(texts.count(), 1);
}

TEST(FillOrderTest, VisitsBandsOfFourPointsTopDownThenLeftToRight) {
    const auto make = [](int annot, PdfFieldType type, double left, double top, bool readOnly = false) {
        PdfFormField field;
        field.AnnotIndex = annot;
        field.Type = type;
        field.Left = left;
        field.Top = top;
        field.Bottom = top - 20;
        field.ReadOnly = readOnly;
        return field;
    };
    // Tops 100 and 101.5 share band 25, left to right; 90 (band 22) comes after them though it stands further
    // left; check boxes, radio buttons, signatures and read-only fields are not visited.
    const std::vector<PdfFormField> fields = {
        make(0, PdfFieldType::Text, 10, 90),           make(1, PdfFieldType::Text, 300, 101.5),
        make(2, PdfFieldType::ComboBox, 72, 100),      make(3, PdfFieldType::CheckBox, 0, 200),
        make(4, PdfFieldType::Text, 0, 300, true),     make(5, PdfFieldType::ListBox, 500, 150),
        make(6, PdfFieldType::Signature, 0, 400),      make(7, PdfFieldType::RadioButton, 0, 150),
        // 98 rounds to band 24 (24.5 is a half: to even).
        make(8, PdfFieldType::Text, 0, 98),
    };
    std::vector<int> order;
    for (const PdfFormField& field : ReaderPageViewModel::FillOrder(fields)) order.push_back(field.AnnotIndex);
    EXPECT_EQ(order, (std::vector<int>{5, 2, 1, 8, 0}));
}

TEST_F(ReaderFormsTest, FillsEveryKindOfFieldThroughTheWorker) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(reader->HasForm());
    EXPECT_TRUE(reader->CanUseForm());
    EXPECT_TRUE(reader->ClearFormCommand()->CanExecute({}));

    // The boxes: every widget but push buttons; an empty field shows what to enter, a filled one nothing.
    reader->SetHighlightFields(true);
    const auto fields = WaitFor(reader->FieldsOfAsync(tab->Page(0)));
    ASSERT_EQ(fields.size(), 11u);
    const QList<FieldBox> boxes = tab->Page(0)->FieldBoxes();
    ASSERT_EQ(boxes.size(), 11);
    std::map<std::string, QString> labels;
    for (std::size_t i = 0; i < fields.size(); ++i) labels[fields[i].Name] = boxes[static_cast<int>(i)].Label;
    EXPECT_EQ(labels["name"], QString());
    EXPECT_EQ(labels["notes"], QStringLiteral("notes"));
    EXPECT_EQ(labels["agree"], QString());
    EXPECT_EQ(labels["fixed"], QString());
    const PdfFormField& name = *Named(fields, "name");
    const MarkFrame frame = ReaderPageViewModel::FieldFrame(*tab, *tab->Page(0), name);
    EXPECT_EQ(boxes[0].Left, frame.Left);
    EXPECT_NEAR(boxes[0].Width, 200 * tab->PointsToDip(), 1e-6);
    reader->SetHighlightFields(false);
    EXPECT_TRUE(tab->Page(0)->FieldBoxes().isEmpty());
    reader->SetHighlightFields(true);
    EXPECT_EQ(tab->Page(0)->FieldBoxes().size(), 11);

    // The field under a point: edges count; outside every widget, none.
    const QPointF corner = tab->ToView(*tab->Page(0), name.Left, name.Top);
    EXPECT_EQ(WaitFor(reader->FieldAtAsync(tab->Page(0), corner.x(), corner.y()))->Name, "name");
    EXPECT_FALSE(WaitFor(reader->FieldAtAsync(tab->Page(0), 3, 3)).has_value());

    // A check box turns on and off; a radio button on; a click on the chosen one changes nothing.
    const QString original = reader->SelectedDocument()->WorkingPath();
    Activate(*reader, 0, "agree");
    EXPECT_NE(QpdfValues(reader->SelectedDocument()->WorkingPath())["agree"], "Off");
    Activate(*reader, 0, "agree");
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["agree"], "Off");
    Activate(*reader, 0, "choice", 2);
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["choice"], "c");
    const int steps = reader->SelectedDocument()->History()->Count();
    Activate(*reader, 0, "choice", 2);
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), steps);

    // Text, drop-down, editable drop-down and list through their editor.
    Activate(*reader, 0, "notes");
    FieldDraft* draft = reader->GetFieldDraft();
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(reader->SelectedDocument()->Page(0)->GetFieldDraft(), draft);
    EXPECT_TRUE(draft->IsText());
    draft->SetText(QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    EXPECT_EQ(reader->GetFieldDraft(), nullptr);
    // The library ends lines as the format does, with CR LF.
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["notes"], "First line\r\nSecond line");

    Activate(*reader, 0, "fruit");
    ASSERT_NE(reader->GetFieldDraft(), nullptr);
    EXPECT_TRUE(reader->GetFieldDraft()->IsChoice());
    EXPECT_EQ(reader->GetFieldDraft()->OptionIndex(), 1);
    reader->GetFieldDraft()->SetOptionIndex(2);
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    Activate(*reader, 0, "colors");
    reader->GetFieldDraft()->SetOptionIndex(0);
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    // An editable drop-down whose text was left alone takes the picked option.
    Activate(*reader, 0, "picked");
    reader->GetFieldDraft()->SetOptionIndex(1);
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    const auto values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values.at("fruit"), "Cherry");
    EXPECT_EQ(values.at("colors"), "Red");
    EXPECT_EQ(values.at("picked"), "Banana");
    EXPECT_EQ(values.at("name"), "Ann");

    // The typed value is drawn in its widget.
    const QImage before = Render(original, dir_.Path(), "before");
    const QImage after = Render(reader->SelectedDocument()->WorkingPath(), dir_.Path(), "after");
    EXPECT_EQ(DarkPixels(before, 72, 620, 272, 680), 0);
    EXPECT_GT(DarkPixels(after, 72, 620, 272, 680), 20);

    // Unchanged values and a choice already chosen make no change and no working copy.
    PdfTabViewModel* current = reader->SelectedDocument();
    const int count = current->History()->Count();
    Activate(*reader, 0, "name");
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    Activate(*reader, 0, "colors");
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    // A multi-line value stored with CR LF is unchanged when its editor gives it back with LF.
    Activate(*reader, 0, "notes");
    EXPECT_EQ(reader->GetFieldDraft()->Text(), QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    EXPECT_EQ(reader->SelectedDocument(), current);
    EXPECT_EQ(current->History()->Count(), count);

    // Read-only and signature fields tell why nothing happens; a push button is not filled.
    Activate(*reader, 0, "fixed");
    PdfFormField signature;
    signature.Name = "sign";
    signature.Type = PdfFieldType::Signature;
    EXPECT_TRUE(WaitFor(reader->ActivateFieldAsync(nullptr, signature)));
    PdfFormField button;
    button.Type = PdfFieldType::PushButton;
    EXPECT_FALSE(WaitFor(reader->ActivateFieldAsync(nullptr, button)));
    const auto notices = Notifications(NotificationSeverity::Info);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0]->Message(), QStringLiteral("“fixed” cannot be changed."));
    EXPECT_EQ(notices[1]->Title(), QStringLiteral("Signature field"));
    EXPECT_EQ(current->History()->Count(), count);
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());

    // Undo brings the list's old value back.
    WaitFor(reader->UndoEdit());
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["picked"], "Apple");
    EndReader(reader);
}

TEST_F(ReaderFormsTest, TabFollowsTheBandsOntoTheNextPageAndStopsAfterTheLastField) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);
    Activate(*reader, 0, "name");
    std::vector<std::string> visited;
    while (FieldDraft* draft = reader->GetFieldDraft()) {
        visited.push_back(draft->Field().Name);
        ASSERT_LT(visited.size(), 20u);
        EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(true)));
        if (visited.back() == "colors") {
            EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 2);
        }
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"name", "notes", "secret", "fruit", "picked", "colors", "city",
                                                 "street", "zip"}));
    // Only values that changed were written: none here.
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_EQ(tab->History()->Count(), 1);
    EndReader(reader);
}

TEST_F(ReaderFormsTest, ClearFormEmptiesTextAndTicksAndFlattenTurnsFieldsIntoPageContent) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);
    Activate(*reader, 0, "agree");
    WaitFor(reader->ClearForm());
    auto values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values["name"], "");
    EXPECT_EQ(values["agree"], "Off");
    // Read-only fields, radio buttons and choices stay.
    EXPECT_EQ(values["fixed"], "Locked");
    EXPECT_EQ(values["choice"], "b");
    EXPECT_EQ(values["fruit"], "Banana");
    EXPECT_EQ(values["country"], "Spain");
    // Nothing left to clear: no change.
    const int count = reader->SelectedDocument()->History()->Count();
    WaitFor(reader->ClearForm());
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), count);

    // Flatten asks first; cancelled, nothing happens.
    Activate(*reader, 0, "notes");
    reader->GetFieldDraft()->SetText(QStringLiteral("Flat text"));
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    const QString filled = reader->SelectedDocument()->WorkingPath();
    dialogs_->confirms = false;
    WaitFor(reader->Flatten());
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), filled);
    dialogs_->confirms = true;
    WaitFor(reader->Flatten());
    EXPECT_EQ(dialogs_->confirmations, 2);
    const QString flat = reader->SelectedDocument()->WorkingPath();
    ASSERT_NE(flat, filled);
    EXPECT_EQ(QpdfWidgets(flat), 0);
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 2);
    // The flattened page looks like the filled one.
    const QImage a = Render(filled, dir_.Path(), "filled");
    const QImage b = Render(flat, dir_.Path(), "flat");
    ASSERT_EQ(a.size(), b.size());
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60) ++different;
        }
    }
    EXPECT_LT(different, a.width() * a.height() / 200);
    EXPECT_GT(DarkPixels(b, 72, 620, 272, 680), 20);
    EndReader(reader);
}

TEST_F(ReaderFormsTest, AValueWhoseChangeIsRefusedOrFailsComesBackInItsEditor) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);

    // Refused: another change runs.
    Activate(*reader, 0, "secret");
    reader->GetFieldDraft()->SetText(QStringLiteral("typed"));
    reader->SetIsBusy(true);
    EXPECT_FALSE(WaitFor(reader->CommitFieldDraftAsync(true)));
    reader->SetIsBusy(false);
    FieldDraft* back = reader->GetFieldDraft();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Field().Name, "secret");
    EXPECT_EQ(back->Text(), QStringLiteral("typed"));
    EXPECT_EQ(tab->Page(0)->GetFieldDraft(), back);
    EXPECT_EQ(reader->SelectedDocument(), tab);
    // Committed again, it is written.
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    EXPECT_EQ(QpdfValues(reader->SelectedDocument()->WorkingPath())["secret"], "typed");

    // Failed: the worker refuses an option the list does not have (which the editor never sends).
    PdfTabViewModel* current = reader->SelectedDocument();
    Activate(*reader, 0, "colors");
    reader->GetFieldDraft()->SetOptionIndex(7);
    EXPECT_FALSE(WaitFor(reader->CommitFieldDraftAsync(false)));
    ASSERT_NE(reader->GetFieldDraft(), nullptr);
    EXPECT_EQ(reader->GetFieldDraft()->OptionIndex(), 7);
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_EQ(reader->SelectedDocument(), current);

    // An editor opened while the failing change ran stays; the failed one does not come back.
    auto failing = reader->CommitFieldDraftAsync(false);
    Activate(*reader, 0, "name");
    EXPECT_FALSE(WaitFor(std::move(failing)));
    ASSERT_NE(reader->GetFieldDraft(), nullptr);
    EXPECT_EQ(reader->GetFieldDraft()->Field().Name, "name");
    EndReader(reader);
}

TEST_F(ReaderFormsTest, SelectionFramesTheFieldAndTheEditorLeavesWithZoomAndWithTheTab) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);
    Command* fill = reader->FillSelectedFieldCommand();
    Command* remove = reader->DeleteMarkCommand();
    QSignalSpy raised(fill, &Command::canExecuteChanged);
    EXPECT_FALSE(fill->CanExecute({}));

    const PdfFormField fruit = Field(*reader, 0, "fruit");
    QPointF centre = Centre(*tab, fruit);
    EXPECT_TRUE(WaitFor(reader->SelectFieldAtAsync(tab->Page(0), centre.x(), centre.y())));
    EXPECT_TRUE(reader->HasSelectedField());
    EXPECT_TRUE(reader->HasSelectedItem());
    EXPECT_TRUE(fill->CanExecute({}));
    EXPECT_TRUE(remove->CanExecute({}));
    EXPECT_GE(raised.count(), 1);
    ASSERT_TRUE(tab->Page(0)->Frame().has_value());
    EXPECT_TRUE(tab->Page(0)->Frame()->Resizable);
    EXPECT_EQ(*tab->Page(0)->Frame(), ReaderPageViewModel::FieldFrame(*tab, *tab->Page(0), fruit));

    // The frame follows the zoom.
    tab->ZoomIn();
    EXPECT_EQ(*tab->Page(0)->Frame(), ReaderPageViewModel::FieldFrame(*tab, *tab->Page(0), fruit));
    // Clearing the mark selection clears the field's too.
    reader->ClearMarkSelection();
    EXPECT_FALSE(reader->HasSelectedField());
    EXPECT_FALSE(tab->Page(0)->HasFrame());
    EXPECT_FALSE(remove->CanExecute({}));

    // A right-click hit test with the Select tool selects the field; elsewhere it clears it.
    centre = Centre(*tab, fruit);
    EXPECT_TRUE(WaitFor(reader->SelectItemAtAsync(tab->Page(0), centre.x(), centre.y())));
    EXPECT_TRUE(reader->HasSelectedField());
    EXPECT_FALSE(WaitFor(reader->SelectItemAtAsync(tab->Page(0), 3, 3)));
    EXPECT_FALSE(reader->HasSelectedField());

    // Fill in: the selection goes, the editor opens.
    EXPECT_TRUE(WaitFor(reader->SelectFieldAtAsync(tab->Page(0), centre.x(), centre.y())));
    WaitFor(qobject_cast<AsyncCommand*>(fill)->ExecuteAsync({}));
    EXPECT_FALSE(reader->HasSelectedField());
    ASSERT_NE(reader->GetFieldDraft(), nullptr);
    EXPECT_EQ(reader->GetFieldDraft()->Field().Name, "fruit");

    // A zoom change drops the editor and moves the boxes.
    reader->SetHighlightFields(true);
    const double left = tab->Page(0)->FieldBoxes()[0].Left;
    tab->ZoomOut();
    EXPECT_EQ(reader->GetFieldDraft(), nullptr);
    EXPECT_FALSE(tab->Page(0)->HasFieldDraft());
    EXPECT_NE(tab->Page(0)->FieldBoxes()[0].Left, left);

    // Escape's command drops it without writing; design mode commits it and shows names.
    Activate(*reader, 0, "name");
    reader->GetFieldDraft()->SetText(QStringLiteral("Bea"));
    reader->CancelFieldDraftCommand()->Execute({});
    EXPECT_EQ(reader->GetFieldDraft(), nullptr);
    EXPECT_EQ(reader->SelectedDocument(), tab);
    Activate(*reader, 0, "name");
    reader->GetFieldDraft()->SetText(QStringLiteral("Bea"));
    reader->SetIsEditingFields(true);
    EXPECT_EQ(reader->GetFieldDraft(), nullptr);
    WaitFor(reader->FieldsOfAsync(tab->Page(0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader->SelectedDocument() != tab; }, 10000));
    PdfTabViewModel* changed = reader->SelectedDocument();
    ASSERT_NE(changed, tab);
    EXPECT_EQ(QpdfValues(changed->WorkingPath())["name"], "Bea");
    WaitFor(reader->FieldsOfAsync(changed->Page(0)));
    EXPECT_EQ(changed->Page(0)->FieldBoxes()[0].Label, QStringLiteral("name"));
    EXPECT_TRUE(changed->Page(0)->FieldBoxes()[0].Designing);
    reader->SetIsEditingFields(false);

    // A tab moved to a window of its own leaves its editor behind.
    Activate(*reader, 0, "notes");
    ASSERT_NE(reader->GetFieldDraft(), nullptr);
    ReaderPageViewModel* window = reader->MoveToNewReader(changed);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reader->GetFieldDraft(), nullptr);
    EXPECT_FALSE(changed->Page(0)->HasFieldDraft());
    EndReader(reader);
}

TEST_F(ReaderFormsTest, AFormWithAnOwnerPasswordIsFilledAndStaysEncrypted) {
    auto reader = StartReader();
    const fs::path plain = Form("plain.pdf");
    const fs::path locked = dir_.Path() / "files" / "locked.pdf";
    vantle::testing::RunToolChecked({"qpdf", "--encrypt", "", "owner", "256", "--", plain.string(), locked.string()});
    PdfTabViewModel* tab = OpenForm(*reader, locked);
    ASSERT_NE(tab, nullptr);
    Activate(*reader, 0, "notes");
    reader->GetFieldDraft()->SetText(QStringLiteral("Secret notes"));
    EXPECT_TRUE(WaitFor(reader->CommitFieldDraftAsync(false)));
    const QString copy = reader->SelectedDocument()->WorkingPath();
    ASSERT_NE(copy, tab->WorkingPath());
    EXPECT_EQ(QpdfValues(copy)["notes"], "Secret notes");
    const auto shown = vantle::testing::RunTool({"qpdf", "--show-encryption", copy.toStdString()});
    EXPECT_NE(shown.output.find("R = 6"), std::string::npos) << shown.output;
    EndReader(reader);
}

TEST_F(ReaderFormsTest, ADocumentWithoutAFormAsksTheWorkerForNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(reader->CanUseForm());
    EXPECT_TRUE(reader->CanFlatten());
    EXPECT_FALSE(reader->ClearFormCommand()->CanExecute({}));
    EXPECT_TRUE(reader->FlattenCommand()->CanExecute({}));
    // Answered at once, without a round trip.
    auto reading = reader->FieldsOfAsync(tab->Page(0));
    EXPECT_TRUE(tab->Page(0)->Fields().has_value());
    EXPECT_TRUE(WaitFor(std::move(reading)).empty());
    EndReader(reader);
}

// The marks' gestures and commands reach a selected field: a field tool's drawing makes a field, a move and
// the delete command act on the selected field.
TEST_F(ReaderFormsTest, TheMarksGesturesAndDeleteActOnFields) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenForm(*reader, Form("form.pdf"));
    ASSERT_NE(tab, nullptr);
    dialogs_->dialogScript = [](QObject* model) -> QCoro::Task<> {
        if (auto* properties = qobject_cast<FieldPropertiesViewModel*>(model)) properties->OkCommand()->Execute({});
        co_return;
    };
    const QPointF from = tab->ToView(*tab->Page(1), 300, 300);
    const QPointF to = tab->ToView(*tab->Page(1), 400, 280);
    ASSERT_TRUE(WaitFor(reader->AddDrawnMarkAsync(tab->Page(1), MarkTool::FieldText, {from, to})));
    auto values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values.count("Text1"), 1u);

    // Moved 10 points to the right.
    PdfTabViewModel* current = reader->SelectedDocument();
    const PdfFormField name = Field(*reader, 0, "name");
    const QPointF centre = Centre(*current, name);
    ASSERT_TRUE(WaitFor(reader->SelectFieldAtAsync(current->Page(0), centre.x(), centre.y())));
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(10 * current->PointsToDip(), 0)));
    const PdfFormField moved = Field(*reader, 0, "name");
    EXPECT_NEAR(moved.Left, name.Left + 10, 0.5);
    EXPECT_NEAR(moved.Top, name.Top, 0.5);

    // Deleted by the marks' delete command.
    current = reader->SelectedDocument();
    const QPointF again = Centre(*current, moved);
    ASSERT_TRUE(WaitFor(reader->SelectFieldAtAsync(current->Page(0), again.x(), again.y())));
    ASSERT_TRUE(reader->DeleteMarkCommand()->CanExecute({}));
    WaitFor(qobject_cast<AsyncCommand*>(reader->DeleteMarkCommand())->ExecuteAsync({}));
    values = QpdfValues(reader->SelectedDocument()->WorkingPath());
    EXPECT_EQ(values.count("name"), 0u);
    EXPECT_EQ(values.count("notes"), 1u);
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
