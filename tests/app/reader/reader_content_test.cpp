// Content editing and links through the real worker, as the page view calls the reader: the hit test's order
// (links before objects, the last link, the smallest object, slack for objects and none for links, paths
// never), moving at a zoom and on a turned view, new text in the font, in Helvetica or refused, deleting,
// replacing a picture, a stale selection, and links drawn, completed, refused and removed. poppler and qpdf
// check what reached the file.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <fstream>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_content.h"
#include "engine/worker/pdf_tool_json.h"
#include "support/run_tool.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfContentObject;

struct Word {
    std::string Text;
    double Left = 0;
    double Top = 0;  // y down from the page's top edge
};

class ReaderContentTest : public ReaderFixture {
protected:
    fs::path ContentPdf(const std::string& name) { return MakeContentPdf(dir_.Path() / "files", name); }

    // The page's objects as the worker lists them.
    static std::vector<PdfContentObject> Objects(PdfTabViewModel& tab, int page) {
        return WaitFor(RunToolAsync(tab.Document(), "content-objects", pdfengine::PdfPageArgs{page, -1, {}},
                                    &pdfengine::PdfToolJson::ReadContentObjects));
    }
    static PdfContentObject ObjectWithText(PdfTabViewModel& tab, int page, const std::string& text) {
        for (const PdfContentObject& o : Objects(tab, page)) {
            if (QString::fromStdString(o.Text).trimmed().toStdString() == text) return o;
        }
        ADD_FAILURE() << "no object " << text;
        return {};
    }
    // Selects at a point of the page in PDF points.
    static bool SelectAt(ReaderPageViewModel& reader, double x, double y, int page = 0) {
        PdfTabViewModel* tab = reader.SelectedDocument();
        const QPointF at = tab->ToView(*tab->Page(page), x, y);
        return WaitFor(reader.SelectContentAtAsync(tab->Page(page), at.x(), at.y()));
    }
    static bool SelectMiddleOf(ReaderPageViewModel& reader, const PdfContentObject& o) {
        return SelectAt(reader, (o.Left + o.Right) / 2, (o.Bottom + o.Top) / 2);
    }

    // The words of a page as pdftotext places them.
    static std::vector<Word> Words(const QString& path, int page) {
        const std::string html =
            vantle::testing::RunToolChecked({"pdftotext", "-bbox", "-f", std::to_string(page), "-l",
                                             std::to_string(page), path.toStdString(), "-"});
        static const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
        std::vector<Word> words;
        for (const auto& match : word.globalMatch(QString::fromStdString(html))) {
            words.push_back({match.captured(3).toStdString(), match.captured(1).toDouble(),
                             match.captured(2).toDouble()});
        }
        return words;
    }
    static std::optional<Word> FindWord(const QString& path, const std::string& text) {
        for (const Word& w : Words(path, 1)) {
            if (w.Text == text) return w;
        }
        return std::nullopt;
    }

    // The annotations of a PDF with the subtype, as qpdf shows them.
    static std::vector<QJsonObject> Annotations(const QString& path, const QString& subtype) {
        const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
        const QJsonObject objects =
            QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
        std::vector<QJsonObject> found;
        // Annotations written straight into a page's list are no objects of their own.
        for (const auto& object : objects) {
            const QJsonObject value = object.toObject()["value"].toObject();
            if (value["/Subtype"].toString() == subtype) found.push_back(value);
            for (const auto& annotation : value["/Annots"].toArray()) {
                if (annotation.isObject() && annotation.toObject()["/Subtype"].toString() == subtype)
                    found.push_back(annotation.toObject());
            }
        }
        return found;
    }
    static std::vector<double> Numbers(const QJsonValue& array) {
        std::vector<double> numbers;
        for (const auto& value : array.toArray()) numbers.push_back(value.toDouble());
        return numbers;
    }

    QString Working(ReaderPageViewModel& reader) { return reader.SelectedDocument()->WorkingPath(); }
    int Steps(ReaderPageViewModel& reader) { return reader.SelectedDocument()->History()->Count(); }
    std::string LastMessage(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        return items.empty() ? std::string() : items.back()->Message().toStdString();
    }
    std::string LastTitle(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        return items.empty() ? std::string() : items.back()->Title().toStdString();
    }
};

TEST_F(ReaderContentTest, TheHitTestPrefersLinksThenTheSmallestObjectWithSlackOnlyForObjects) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, ContentPdf("hits.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1.25);
    const PdfContentObject alone = ObjectWithText(*tab, 0, "Alone");
    QSignalSpy edit(reader->EditContentTextCommand(), &Command::canExecuteChanged);

    struct Case {
        const char* Name;
        double X, Y;
        std::string Link;  // the selected link's address, or
        std::string Text;  // the selected object's text, or
        std::string Kind;  // its kind; all empty: nothing selected
    };
    const Case cases[] = {
        {"link over text", 100, 705, "https://example.org/over", "", ""},
        {"overlapping links: the last listed", 375, 625, "https://example.org/c", "", ""},
        {"a link's edge", 100, 510, "https://example.org/d", "", ""},
        {"half a point beside a link", 99.5, 510, "", "", ""},
        {"1.5 points left of a word", alone.Left - 1.5, (alone.Bottom + alone.Top) / 2, "", "Alone", "text"},
        {"2.5 points left of a word", alone.Left - 2.5, (alone.Bottom + alone.Top) / 2, "", "", ""},
        {"a word on a picture", 325, 343, "", "Cap", "text"},
        {"the picture beside the word", 380, 380, "", "", "image"},
        {"a stroked rectangle only", 122, 225, "", "", ""},
    };
    for (const Case& c : cases) {
        const bool expected = !c.Link.empty() || !c.Text.empty() || !c.Kind.empty();
        EXPECT_EQ(SelectAt(*reader, c.X, c.Y), expected) << c.Name;
        EXPECT_EQ(reader->HasSelectedLink(), !c.Link.empty()) << c.Name;
        EXPECT_EQ(reader->HasSelectedContent(), !c.Text.empty() || !c.Kind.empty()) << c.Name;
        EXPECT_EQ(reader->HasSelectedItem(), expected) << c.Name;
        if (reader->HasSelectedLink()) {
            EXPECT_EQ(reader->SelectedLink()->Uri, c.Link) << c.Name;
        }
        if (!c.Text.empty()) {
            EXPECT_EQ(QString::fromStdString(reader->SelectedContent()->Text).trimmed().toStdString(), c.Text)
                << c.Name;
        }
        if (!c.Kind.empty()) {
            EXPECT_EQ(reader->SelectedContent()->Kind, c.Kind) << c.Name;
        }
        EXPECT_EQ(reader->IsTextContentSelected(), c.Kind == "text") << c.Name;
        EXPECT_EQ(reader->IsImageContentSelected(), c.Kind == "image") << c.Name;
        EXPECT_EQ(reader->EditContentTextCommand()->CanExecute(), c.Kind == "text") << c.Name;
        EXPECT_EQ(reader->ReplaceContentImageCommand()->CanExecute(), c.Kind == "image") << c.Name;
        EXPECT_EQ(reader->DeleteMarkCommand()->CanExecute(), expected) << c.Name;
        // The selection is framed on its page, without handles.
        const auto& frame = tab->Page(0)->Frame();
        EXPECT_EQ(frame.has_value(), expected) << c.Name;
        if (frame) {
            EXPECT_FALSE(frame->Resizable) << c.Name;
        }
    }
    EXPECT_GE(edit.count(), 4);

    // The frame of the word matches its box at this zoom and follows the zoom.
    ASSERT_TRUE(SelectMiddleOf(*reader, alone));
    const QPointF topLeft = tab->ToView(*tab->Page(0), alone.Left, alone.Top);
    EXPECT_NEAR(tab->Page(0)->Frame()->Left, topLeft.x(), 0.5);
    EXPECT_NEAR(tab->Page(0)->Frame()->Top, topLeft.y(), 0.5);
    tab->SetZoom(2);
    EXPECT_NEAR(tab->Page(0)->Frame()->Left, tab->ToView(*tab->Page(0), alone.Left, alone.Top).x(), 0.5);

    // The mode: turning it on chooses Select, ends form design and drops the selection.
    reader->SetIsEditingFields(true);
    reader->SetTool(MarkTool::Pen);
    ASSERT_TRUE(SelectMiddleOf(*reader, alone));
    reader->SetIsEditingContent(true);
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_FALSE(reader->IsEditingFields());
    EXPECT_FALSE(reader->HasSelectedContent());
    EXPECT_FALSE(tab->Page(0)->Frame().has_value());
    ASSERT_TRUE(SelectMiddleOf(*reader, alone));
    reader->SetIsEditingContent(false);
    EXPECT_FALSE(reader->HasSelectedItem());
    EndReader(reader);
}

TEST_F(ReaderContentTest, TextOfTheManualMovesChangesAndGoesAsOneUndoStepEach) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    const std::optional<Word> synopsis = FindWord(Working(*reader), "Synopsis");
    const std::optional<Word> description = FindWord(Working(*reader), "Description");
    ASSERT_TRUE(synopsis && description);

    // At zoom 1.5 a drag of (30, 15) view units is (15, -7.5) points: right and down on the page.
    tab->SetZoom(1.5);
    ASSERT_TRUE(SelectMiddleOf(*reader, ObjectWithText(*tab, 0, "Synopsis")));
    // Under one view unit in all, nothing happens and the selection stays.
    EXPECT_FALSE(WaitFor(reader->MoveSelectedMarkAsync(0.5, 0.4)));
    EXPECT_TRUE(reader->HasSelectedContent());
    const int steps = Steps(*reader);
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(30, 15)));
    EXPECT_EQ(Steps(*reader), steps + 1);
    EXPECT_FALSE(reader->HasSelectedItem());
    const std::optional<Word> moved = FindWord(Working(*reader), "Synopsis");
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->Left - synopsis->Left, 15, 0.3);
    EXPECT_NEAR(moved->Top - synopsis->Top, 7.5, 0.3);

    // On a view turned a quarter clockwise, a drag to the right goes up the page.
    tab = reader->SelectedDocument();
    tab->SetZoom(1);
    tab->Rotate(1);
    ASSERT_TRUE(SelectMiddleOf(*reader, ObjectWithText(*tab, 0, "Description")));
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(40, 0)));
    const std::optional<Word> turned = FindWord(Working(*reader), "Description");
    ASSERT_TRUE(turned);
    EXPECT_NEAR(turned->Left, description->Left, 0.3);
    EXPECT_NEAR(description->Top - turned->Top, 30, 0.3);
    tab = reader->SelectedDocument();
    tab->Rotate(-1);

    // New text from letters the heading font has is set in that font; no notice.
    const PdfContentObject heading = ObjectWithText(*tab, 0, "Synopsis");
    const std::size_t infos = Notifications(NotificationSeverity::Info).size();
    ASSERT_TRUE(WaitFor(reader->SetContentTextAsync(tab->Page(0), heading, QStringLiteral("  Snipes "))));
    QString text = QString::fromStdString(vantle::testing::RunToolChecked(
        {"pdftotext", "-f", "1", "-l", "1", Working(*reader).toStdString(), "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("Snipes"))) << text.left(400).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Synopsis")));
    EXPECT_EQ(Notifications(NotificationSeverity::Info).size(), infos);

    // A Latin-1 letter the subset lacks: set in Helvetica, with the notice naming the font.
    tab = reader->SelectedDocument();
    const PdfContentObject snipes = ObjectWithText(*tab, 0, "Snipes");
    ASSERT_TRUE(WaitFor(reader->SetContentTextAsync(tab->Page(0), snipes, QStringLiteral("Résumé"))));
    EXPECT_EQ(LastTitle(NotificationSeverity::Info), "The text is now in Helvetica");
    EXPECT_NE(LastMessage(NotificationSeverity::Info).find(snipes.FontName), std::string::npos);
    const std::string fonts =
        vantle::testing::RunToolChecked({"pdffonts", "-f", "1", "-l", "1", Working(*reader).toStdString()});
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
    text = QString::fromStdString(vantle::testing::RunToolChecked(
        {"pdftotext", "-f", "1", "-l", "1", Working(*reader).toStdString(), "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("Résumé")));

    // A character beyond Latin-1 the page's font does not hold: a warning, no working copy.
    tab = reader->SelectedDocument();
    const int before = Steps(*reader);
    const QString file = Working(*reader);
    const PdfContentObject name = ObjectWithText(*tab, 0, "Name");
    EXPECT_FALSE(WaitFor(reader->SetContentTextAsync(tab->Page(0), name, QStringLiteral("Name 漢"))));
    EXPECT_EQ(LastTitle(NotificationSeverity::Warning), "The document's font cannot write this text");
    EXPECT_EQ(Steps(*reader), before);
    EXPECT_EQ(Working(*reader), file);
    // Blanks only: nothing at all.
    EXPECT_FALSE(WaitFor(reader->SetContentTextAsync(tab->Page(0), name, QStringLiteral("   "))));
    EXPECT_EQ(Steps(*reader), before);

    // Deleting the selected object removes it from the page.
    ASSERT_TRUE(SelectMiddleOf(*reader, name));
    ASSERT_TRUE(WaitFor(reader->DeleteMarkAsync()));
    EXPECT_FALSE(FindWord(Working(*reader), "Name").has_value());

    // A selection kept from before another change is refused by the worker, and nothing changes.
    tab = reader->SelectedDocument();
    const PdfContentObject stale = ObjectWithText(*tab, 0, "Description");
    ASSERT_TRUE(SelectMiddleOf(*reader, stale));
    ASSERT_TRUE(WaitFor(reader->MoveSelectedMarkAsync(0, 30)));
    tab = reader->SelectedDocument();
    const int afterMove = Steps(*reader);
    EXPECT_FALSE(WaitFor(reader->SetContentTextAsync(tab->Page(0), stale, QStringLiteral("Description"))));
    EXPECT_EQ(LastMessage(NotificationSeverity::Error), "That object is no longer on the page.");
    EXPECT_EQ(Steps(*reader), afterMove);

    // Every change was one step: undo walks back to the original text.
    for (int i = Steps(*reader); i > 1; --i) WaitFor(reader->UndoEdit());
    const std::optional<Word> original = FindWord(Working(*reader), "Synopsis");
    ASSERT_TRUE(original);
    EXPECT_NEAR(original->Left, synopsis->Left, 0.01);
    EndReader(reader);
}

TEST_F(ReaderContentTest, APictureIsReplacedAndOneOver30MiBIsRefusedBeforeSending) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, ContentPdf("picture.pdf"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(SelectAt(*reader, 380, 380));
    ASSERT_TRUE(reader->IsImageContentSelected());

    // One byte over the limit: the warning, nothing sent, the selection kept.
    const fs::path big = dir_.Path() / "big.png";
    std::ofstream(big).close();
    fs::resize_file(big, ReaderPageViewModel::MaxContentPictureBytes + 1);
    const int steps = Steps(*reader);
    EXPECT_FALSE(WaitFor(reader->ReplaceContentImageWithAsync(QString::fromStdString(big.string()))));
    EXPECT_EQ(LastMessage(NotificationSeverity::Warning), "Choose a picture smaller than 30 MB.");
    EXPECT_TRUE(reader->IsImageContentSelected());
    // Exactly the limit is sent; the worker judges it (these bytes are no picture).
    fs::resize_file(big, ReaderPageViewModel::MaxContentPictureBytes);
    EXPECT_FALSE(WaitFor(reader->ReplaceContentImageWithAsync(QString::fromStdString(big.string()))));
    EXPECT_EQ(LastMessage(NotificationSeverity::Error), "The picture could not be read.");
    EXPECT_EQ(Steps(*reader), steps);

    // A real picture through the command and the picker: the page now holds a 40 x 20 image.
    const fs::path small = dir_.Path() / "small.png";
    QImage blue(40, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(small.string())));
    ASSERT_TRUE(SelectAt(*reader, 380, 380));
    dialogs_->filesToOpen = {QString::fromStdString(small.string())};
    reader->ReplaceContentImageCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return Steps(*reader) == steps + 1; }));
    const std::string list =
        vantle::testing::RunToolChecked({"pdfimages", "-list", Working(*reader).toStdString()});
    EXPECT_TRUE(QString::fromStdString(list).contains(
        QRegularExpression(QStringLiteral(R"(\n\s*1\s+\d+\s+image\s+40\s+20\s)"))))
        << list;
    EndReader(reader);
}

TEST_F(ReaderContentTest, LinksAreDrawnCompletedRefusedAndRemoved) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, ContentPdf("links.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    const std::size_t existing = Annotations(Working(*reader), "/Link").size();
    const auto draw = [&](QPointF from, QPointF to, const char* answer) {
        PdfTabViewModel* current = reader->SelectedDocument();
        dialogs_->pageAnswer = QString::fromUtf8(answer);
        const std::vector<QPointF> points{
            current->ToView(*current->Page(0), from.x(), from.y()),
            current->ToView(*current->Page(0), (from.x() + to.x()) / 2, from.y()),
            current->ToView(*current->Page(0), to.x(), to.y())};
        return WaitFor(reader->AddDrawnMarkAsync(current->Page(0), MarkTool::Link, points));
    };

    // Addresses completed as typed (one with its scheme in capitals is left alone and the engine writes it in its
    // normal form); drags in either direction give the same box.
    struct Case {
        const char* Typed;
        const char* Stored;
        QPointF From, To;
    };
    const Case cases[] = {
        {"example.org/a", "https://example.org/a", {72, 100}, {172, 130}},
        {" ann@example.org ", "mailto:ann@example.org", {272, 130}, {172, 100}},
        {"MAILTO:x@example.org", "mailto:x@example.org", {372, 100}, {472, 130}},
    };
    reader->SetTool(MarkTool::Link);
    for (const Case& c : cases) {
        ASSERT_TRUE(draw(c.From, c.To, c.Typed)) << c.Typed;
        // The tool stays, for the next link.
        EXPECT_EQ(reader->Tool(), MarkTool::Link);
        const auto links = Annotations(Working(*reader), "/Link");
        const auto added = std::find_if(links.begin(), links.end(), [&](const QJsonObject& link) {
            return link["/A"].toObject()["/URI"].toString() ==
                   QStringLiteral("u:") + QString::fromUtf8(c.Stored);
        });
        ASSERT_NE(added, links.end()) << c.Stored;
        const std::vector<double> rect = Numbers((*added)["/Rect"]);
        ASSERT_EQ(rect.size(), 4u);
        EXPECT_NEAR(rect[0], std::min(c.From.x(), c.To.x()), 0.01) << c.Stored;
        EXPECT_NEAR(rect[1], 100, 0.01) << c.Stored;
        EXPECT_NEAR(rect[2], std::max(c.From.x(), c.To.x()), 0.01) << c.Stored;
        EXPECT_NEAR(rect[3], 130, 0.01) << c.Stored;
        EXPECT_EQ(Numbers((*added)["/Border"]), (std::vector<double>{0, 0, 0})) << c.Stored;
    }
    EXPECT_EQ(Annotations(Working(*reader), "/Link").size(), existing + 3);

    // What adds nothing: an area under 4 points (a notice, no question), the prompt's own text, a cancel.
    const int steps = Steps(*reader);
    dialogs_->lastTitle.clear();
    EXPECT_FALSE(draw({72, 150}, {75.9, 170}, "example.org"));
    EXPECT_EQ(LastMessage(NotificationSeverity::Info), "Drag over the area the link should cover.");
    EXPECT_TRUE(dialogs_->lastTitle.isEmpty());
    EXPECT_FALSE(draw({72, 150}, {172, 170}, " https:// "));
    EXPECT_EQ(dialogs_->lastTitle.toStdString(), "Add link");
    EXPECT_EQ(dialogs_->lastMessage.toStdString(), "Web address (https://…) or e-mail address:");
    dialogs_->pageAnswer.reset();
    EXPECT_FALSE(WaitFor(reader->AddDrawnMarkAsync(reader->SelectedDocument()->Page(0), MarkTool::Link,
                                                   {QPointF(100, 100), QPointF(200, 150)})));
    EXPECT_EQ(Steps(*reader), steps);

    // Another scheme reaches the engine unchanged and is refused there; the file keeps its links.
    EXPECT_FALSE(draw({72, 150}, {172, 170}, "ftp://example.org"));
    EXPECT_EQ(LastMessage(NotificationSeverity::Error),
              "Enter a web address starting with https:// (or a mailto: address).");
    EXPECT_EQ(Steps(*reader), steps);

    // A turned view draws nothing.
    reader->SelectedDocument()->Rotate(1);
    EXPECT_FALSE(draw({72, 150}, {172, 170}, "example.org"));
    EXPECT_EQ(LastTitle(NotificationSeverity::Info), Text("pdf.text.turned.title").toStdString());
    reader->SelectedDocument()->Rotate(-1);

    // A selected link is removed by the delete command.
    reader->SetTool(MarkTool::Select);
    ASSERT_TRUE(SelectAt(*reader, 120, 115));
    ASSERT_EQ(reader->SelectedLink()->Uri, "https://example.org/a");
    reader->DeleteMarkCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return Steps(*reader) == steps + 1; }));
    const auto left = Annotations(Working(*reader), "/Link");
    EXPECT_EQ(left.size(), existing + 2);
    for (const auto& link : left)
        EXPECT_NE(link["/A"].toObject()["/URI"].toString(), QStringLiteral("u:https://example.org/a"));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
