// The Comment, Fill & Sign, Tools and Pages tabs of the real reader page over a real reader and worker,
// offscreen and driven by real pointer input: which groups a missing document disables, the mark-tool
// toggles of three tabs showing one tool, the style drop-down writing the mark style, Edit fields showing the
// fields, the split flyout's number box that may hold nothing, the selection summary, and the rotate icons
// of a right-to-left interface. Any QML warning fails a test. With FOLVARY_SHOTS set to a folder, every tab
// and flyout is saved there as a picture (FOLVARY_SHOTS_THEME=dark for the dark theme).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/reader/mark_style.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/text_style.h"
#include "app/signing/hand_signature.h"
#include "app/signing/signature_store.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "localization/localizer.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;

const char* const ToolTabs[] = {"CommentTab", "FillTab", "ToolsTab", "PagesTab"};

class ReaderRibbonTabsTest : public ReaderViewTest {
protected:
    ReaderPageView* Show() { return ReaderViewFixture::Show(*reader_, QSize(1300, 760)); }
    // A drop-down's flyout, and an item of that name inside it.
    QObject* Flyout(const char* name) const { return view_->findChild<QObject*>(QString::fromLatin1(name)); }
    QQuickItem* InFlyout(const char* flyout, const char* name) const {
        QObject* popup = Flyout(flyout);
        EXPECT_NE(popup, nullptr) << flyout;
        if (!popup) return nullptr;
        const QList<QQuickItem*> found =
            FindItems(popup->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    static bool IsOpen(QObject* popup) { return popup && popup->property("opened").toBool(); }
    PdfTabViewModel* Open(const std::string& fixture, const std::string& name) {
        const fs::path target = dir_.Path() / name;
        fs::copy_file(ThirdPartyFixture(fixture), target, fs::copy_options::overwrite_existing);
        return ReaderViewFixture::Open(*reader_, target);
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    }
    void ShowTab(int index) {
        reader_->SetRibbonTab(index);
        Settle();
    }
    void Shot(const QString& name) { ReaderViewFixture::Shot(qPrintable(name)); }

};

// The items under the root, in visual-tree order, that pass the test.
QList<QQuickItem*> Collect(QQuickItem* root, const std::function<bool(QQuickItem*)>& test) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (test(item)) found.append(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found;
}
QList<QQuickItem*> Groups(QQuickItem* body) {
    return Collect(body, [](QQuickItem* item) {
        const VStyle* style = VStyle::Of(item, false);
        return style && style->hasClass(QStringLiteral("ribbon-group"));
    });
}
// The ribbon controls (buttons, toggles, drop-downs) of a tab body.
QList<QQuickItem*> Controls(QQuickItem* body) {
    return Collect(body, [](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->metaObject()->indexOfProperty("iconKey") >= 0;
    });
}
QString Label(QQuickItem* item) { return item->property("text").toString(); }

TEST_F(ReaderRibbonTabsTest, WithoutADocumentOnlyRecognizeStaysEnabledAndEveryCommandIsTheReadersOwn) {
    ASSERT_NE(Show(), nullptr);
    // No document: every group of the four tabs is disabled but Recognize, whose button its command holds back.
    int groups = 0;
    for (const char* name : ToolTabs) {
        QQuickItem* body = Part(name);
        ASSERT_NE(body, nullptr) << name;
        for (QQuickItem* group : Groups(body)) {
            ++groups;
            EXPECT_EQ(group->isEnabled(), group->objectName() == QLatin1String("RecognizeGroup"))
                << name << " " << group->objectName().toStdString();
        }
        for (QQuickItem* control : Controls(body))
            EXPECT_FALSE(control->isEnabled()) << name << " " << Label(control).toStdString();
    }
    EXPECT_EQ(groups, 6 + 4 + 6 + 5);
    ASSERT_NE(Part("RecognizeButton"), nullptr);
    EXPECT_FALSE(Part("RecognizeButton")->isEnabled());
    EXPECT_EQ(Part("TargetText")->property("text").toString(), QString());

    // Every command a control runs is one of the reader's own command properties.
    QList<QObject*> own;
    const QMetaObject* meta = reader_->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QString::fromLatin1(property.name()).endsWith(QLatin1String("Command")))
            own.append(property.read(reader_.get()).value<QObject*>());
    }
    int bound = 0;
    for (const char* name : ToolTabs) {
        for (QQuickItem* control : Controls(Part(name))) {
            if (control->metaObject()->indexOfProperty("command") < 0) continue;
            QObject* command = control->property("command").value<QObject*>();
            if (!command) continue;
            ++bound;
            EXPECT_TRUE(own.contains(command)) << name << " " << Label(control).toStdString();
        }
    }
    EXPECT_EQ(bound, 37);

    // A document enables every group at once; the buttons of the Tools and Pages tabs have no further rule.
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    for (const char* name : ToolTabs) {
        for (QQuickItem* group : Groups(Part(name)))
            EXPECT_TRUE(group->isEnabled()) << name << " " << group->objectName().toStdString();
    }
    for (const char* name : {"ToolsTab", "PagesTab"}) {
        for (QQuickItem* control : Controls(Part(name)))
            EXPECT_TRUE(control->isEnabled()) << name << " " << Label(control).toStdString();
    }
    // Without a form the form-data buttons stay disabled, while Show fields and the field tools do not.
    for (const char* name : {"ImportFormDataButton", "ExportFormDataButton", "ClearFormButton"})
        EXPECT_FALSE(Part(name)->isEnabled()) << name;
    EXPECT_TRUE(Part("ShowFieldsToggle")->isEnabled());
    EXPECT_TRUE(Part("EditFieldsToggle")->isEnabled());

    for (int index : {1, 2, 3, 4}) {
        ShowTab(index);
        Shot(QStringLiteral("ribbon-tab%1").arg(index));
    }
}

TEST_F(ReaderRibbonTabsTest, TheThreeTextTogglesAndEditFieldsFollowTheReader) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    QQuickItem* comment = Part("TextToggle");
    QQuickItem* fill = Part("FillTextToggle");
    QQuickItem* select = Part("SelectToggle");
    ASSERT_TRUE(comment && fill && select);
    const auto checked = [](QQuickItem* toggle) { return toggle->property("checked").toBool(); };
    // The reader starts with Select, and its toggle shows it before any tool was chosen.
    EXPECT_EQ(reader_->Tool(), MarkTool::Select);
    EXPECT_TRUE(checked(select));
    EXPECT_FALSE(checked(comment) || checked(fill));

    // Either tab's Text box chooses the text tool and checks both; the second click goes back to Select.
    ShowTab(1);
    Click(comment);
    EXPECT_EQ(reader_->Tool(), MarkTool::Text);
    EXPECT_TRUE(reader_->IsTextTool());
    EXPECT_TRUE(checked(comment) && checked(fill));
    EXPECT_FALSE(checked(select));
    ShowTab(2);
    Click(fill);
    EXPECT_EQ(reader_->Tool(), MarkTool::Select);
    EXPECT_FALSE(checked(comment) || checked(fill));
    EXPECT_TRUE(checked(select));
    // The tool chosen elsewhere shows in both, and in the Edit tab's Add text, which chooses it too.
    reader_->SetIsTextTool(true);
    Settle();
    EXPECT_TRUE(checked(comment) && checked(fill));
    ShowTab(5);
    QQuickItem* addText = Part("AddTextToggle");
    ASSERT_NE(addText, nullptr);
    EXPECT_TRUE(checked(addText));
    Click(addText);
    EXPECT_EQ(reader_->Tool(), MarkTool::Select);
    EXPECT_FALSE(checked(comment) || checked(fill) || checked(addText));
    Click(addText);
    EXPECT_EQ(reader_->Tool(), MarkTool::Text);
    EXPECT_TRUE(checked(comment) && checked(fill) && checked(addText));
    ShowTab(2);

    // Edit fields chooses Select and shows the fields; turning it off leaves them shown.
    Click(Part("EditFieldsToggle"));
    EXPECT_TRUE(reader_->IsEditingFields());
    EXPECT_TRUE(reader_->HighlightFields());
    EXPECT_TRUE(checked(Part("EditFieldsToggle")));
    EXPECT_TRUE(checked(Part("ShowFieldsToggle")));
    EXPECT_TRUE(checked(select));
    EXPECT_FALSE(checked(comment) || checked(fill));
    Click(Part("EditFieldsToggle"));
    EXPECT_FALSE(reader_->IsEditingFields());
    EXPECT_FALSE(checked(Part("EditFieldsToggle")));
    EXPECT_TRUE(checked(Part("ShowFieldsToggle")));
    Click(Part("ShowFieldsToggle"));
    EXPECT_FALSE(reader_->HighlightFields());
    EXPECT_FALSE(checked(Part("ShowFieldsToggle")));

    // Mark area and the Comment tab's tools exclude each other.
    ShowTab(3);
    Click(Part("RedactToggle"));
    EXPECT_EQ(reader_->Tool(), MarkTool::Redact);
    EXPECT_TRUE(checked(Part("RedactToggle")));
    EXPECT_FALSE(checked(select));
    Shot(QStringLiteral("ribbon-tools-redact"));
    reader_->SetTool(MarkTool::Pen);
    Settle();
    EXPECT_FALSE(checked(Part("RedactToggle")));
}

TEST_F(ReaderRibbonTabsTest, TheStyleDropDownWritesTheMarkStyleAndTheBarShowsTheColour) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(1);
    MarkStyle* style = reader_->Style();
    QObject* flyout = Flyout("StyleFlyout");
    Click(Part("StyleButton"));
    ASSERT_TRUE(IsOpen(flyout));
    Shot(QStringLiteral("ribbon-comment-style"));

    // Four thicknesses named in points; "4 pt" is index 2, and an index set elsewhere selects its entry.
    QStringList names;
    for (int i = 0; i < 4; ++i)
    {
        QQuickItem* entry = InFlyout("StyleFlyout", qPrintable(QStringLiteral("width%1").arg(i)));
        names << QQmlProperty(entry, QStringLiteral("Accessible.name"), qmlContext(entry)).read().toString();
    }
    EXPECT_EQ(names, (QStringList{"1 pt", "2 pt", "4 pt", "8 pt"}));
    Click(InFlyout("StyleFlyout", "width2"));
    EXPECT_EQ(style->WidthIndex(), 2);
    EXPECT_TRUE(InFlyout("StyleFlyout", "width2")->property("highlighted").toBool());
    style->SetWidthIndex(3);
    Settle();
    EXPECT_TRUE(InFlyout("StyleFlyout", "width3")->property("highlighted").toBool());
    EXPECT_FALSE(InFlyout("StyleFlyout", "width2")->property("highlighted").toBool());

    // A colour writes its index, and the bar under the palette takes the colour with the drop-down still open.
    QQuickItem* colours = InFlyout("StyleFlyout", "ColorSwatches");
    const QList<QQuickItem*> swatches =
        Collect(colours, [](QQuickItem* item) { return item->inherits("QQuickItemDelegate"); });
    ASSERT_EQ(swatches.size(), style->ColorSwatches().size());
    ASSERT_GE(swatches.size(), 3);
    Click(swatches[2]);
    EXPECT_EQ(style->ColorIndex(), 2);
    EXPECT_TRUE(IsOpen(flyout));
    EXPECT_EQ(Part("StyleColorBar")->property("color").value<QColor>(), style->ColorBrush());
    EXPECT_EQ(style->ColorBrush(), style->ColorSwatches()[2]);
    const QList<QQuickItem*> bands = Collect(InFlyout("StyleFlyout", "HighlightSwatches"),
                                             [](QQuickItem* item) { return item->inherits("QQuickItemDelegate"); });
    ASSERT_EQ(bands.size(), style->HighlightSwatches().size());
    Click(bands.last());
    EXPECT_EQ(style->HighlightIndex(), bands.size() - 1);
    const bool filled = style->Filled();
    Click(InFlyout("StyleFlyout", "FillShapesBox"));
    EXPECT_EQ(style->Filled(), !filled);
}

TEST_F(ReaderRibbonTabsTest, TheSplitNumberMayBeEmptiedAndTheRadiosFollowTheMode) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(4);
    Click(Part("SplitButton"));
    ASSERT_TRUE(IsOpen(Flyout("SplitFlyout")));
    Shot(QStringLiteral("ribbon-pages-split"));
    QQuickItem* box = InFlyout("SplitFlyout", "SplitSizeBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("from").toDouble(), 1);
    EXPECT_EQ(box->property("to").toDouble(), 10000);
    EXPECT_EQ(box->property("stepSize").toDouble(), 1);
    QQuickItem* text = FindItems(box, QStringLiteral("numberText")).value(0);
    ASSERT_NE(text, nullptr);
    const auto type = [&](const QString& typed) {
        text->forceActiveFocus();
        QTest::keySequence(window_, QKeySequence::SelectAll);
        QTest::keyClick(window_, Qt::Key_Backspace);
        for (QChar c : typed) QTest::keyClick(window_, c.toLatin1());
        QTest::keyClick(window_, Qt::Key_Return);
        Settle();
    };

    // Emptied, the box writes an empty size; a number is whole and clamped to 10000.
    type(QString());
    EXPECT_FALSE(reader_->SplitSize().has_value());
    EXPECT_EQ(text->property("text").toString(), QString());
    type(QStringLiteral("12"));
    EXPECT_EQ(reader_->SplitSize(), std::optional<double>(12));
    type(QStringLiteral("99999"));
    EXPECT_EQ(reader_->SplitSize(), std::optional<double>(10000));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("10000"));
    EXPECT_FALSE(FindItems(box, QStringLiteral("PART_IncreaseButton")).value(0)->isEnabled());
    reader_->SetSplitSize(std::nullopt);
    Settle();
    EXPECT_EQ(text->property("text").toString(), QString());

    // One radio button at a time, following the mode; checking one sets it.
    QQuickItem* every = InFlyout("SplitFlyout", "SplitEveryNRadio");
    QQuickItem* each = InFlyout("SplitFlyout", "SplitEachPageRadio");
    QQuickItem* selected = InFlyout("SplitFlyout", "SplitBeforeSelectedRadio");
    const auto radios = [&] {
        return QList<bool>{every->property("checked").toBool(), each->property("checked").toBool(),
                           selected->property("checked").toBool()};
    };
    EXPECT_EQ(radios(), (QList<bool>{reader_->SplitEveryN(), reader_->SplitEachPage(), reader_->SplitBeforeSelected()}));
    QTest::mouseClick(window_, Qt::LeftButton, {}, each->mapToScene(QPointF(10, each->height() / 2)).toPoint());
    Settle();
    EXPECT_TRUE(reader_->SplitEachPage());
    EXPECT_EQ(radios(), (QList<bool>{false, true, false}));
    reader_->SetSplitBeforeSelected(true);
    Settle();
    EXPECT_EQ(radios(), (QList<bool>{false, false, true}));
    reader_->SetSplitEveryN(true);
    Settle();
    EXPECT_EQ(radios(), (QList<bool>{true, false, false}));

    // The interleave flyout writes its switch.
    QMetaObject::invokeMethod(Flyout("SplitFlyout"), "close");
    Click(Part("InterleaveButton"));
    ASSERT_TRUE(IsOpen(Flyout("InterleaveFlyout")));
    Shot(QStringLiteral("ribbon-pages-interleave"));
    const bool reverse = reader_->InterleaveReverse();
    Click(InFlyout("InterleaveFlyout", "InterleaveReverseBox"));
    EXPECT_EQ(reader_->InterleaveReverse(), !reverse);
}

TEST_F(ReaderRibbonTabsTest, TheSummaryNamesTheCurrentPageOrTheSelectedPages) {
    ASSERT_NE(Show(), nullptr);
    PdfTabViewModel* tab = Open("debian/fontconfig-user.pdf", "manual.pdf");
    ASSERT_NE(tab, nullptr);
    ShowTab(4);
    QQuickItem* summary = Part("TargetText");
    tab->GoToPage(5);
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QStringLiteral("Page 5"));
    QItemSelectionModel* selection = View()->ThumbnailSelection();
    selection->clearSelection();
    for (int row : {1, 2}) selection->select(selection->model()->index(row, 0), QItemSelectionModel::Select);
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QStringLiteral("2 pages selected"));
    Shot(QStringLiteral("ribbon-pages-summary"));
    // It follows the interface's language at once.
    Localizer::Current()->SetCulture("de");
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QStringLiteral("2 Seiten ausgewählt"));
    Localizer::Current()->SetCulture("en");
    Settle();
    ASSERT_TRUE(WaitFor(reader_->CloseWindowAsync()));
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QString());
}

TEST_F(ReaderRibbonTabsTest, TheSignDropDownLoadsTheSavedSignaturesAndAStampChoiceClosesBothDropDowns) {
    // Three saved signatures, one of each kind, newest first.
    HandSignature drawn;
    drawn.Strokes = std::vector<std::vector<double>>{{20, 150, 120, 30, 220, 140, 320, 40, 480, 120}};
    drawn.Width = 520;
    drawn.Height = 180;
    HandSignature typed;
    typed.Kind = "type";
    typed.Text = "Ada Lovelace";
    typed.Color = HandSignature::Black;
    HandSignature picture;
    picture.Kind = "image";
    QImage ink(300, 100, QImage::Format_ARGB32);
    ink.fill(Qt::white);
    for (int x = 20; x < 280; ++x) ink.setPixelColor(x, 50 + (x % 40) - 20, QColor(0x1E, 0x3A, 0x8A));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ink.save(&buffer, "PNG"));
    picture.Image = std::vector<std::uint8_t>(png.begin(), png.end());
    WaitFor(SignatureStore(SignatureStore::FolderIn(context_->Paths().Data())).SaveAsync({drawn, typed, picture}));

    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    EXPECT_TRUE(reader_->SavedSignatures().empty());
    ShowTab(2);
    QObject* sign = Flyout("SignFlyout");
    Click(Part("SignButton"));
    ASSERT_TRUE(IsOpen(sign));
    // Opening the drop-down read the store: a caption, then each signature showing exactly the view of its kind.
    ASSERT_EQ(reader_->SavedSignatures().size(), 3u);
    EXPECT_TRUE(InFlyout("SignFlyout", "SavedSignaturesCaption")->isVisible());
    const QList<QQuickItem*> rows =
        Collect(InFlyout("SignFlyout", "SavedSignatureList"),
                [](QQuickItem* item) { return item->objectName() == QLatin1String("useSignatureButton"); });
    ASSERT_EQ(rows.size(), 3);
    const auto shown = [](QQuickItem* row) {
        QStringList views;
        for (const char* name : {"drawnSignature", "typedSignature", "pictureSignature"}) {
            if (FindItems(row, QString::fromLatin1(name)).value(0)->isVisible()) views << QString::fromLatin1(name);
        }
        return views;
    };
    EXPECT_EQ(shown(rows[0]), QStringList{"drawnSignature"});
    EXPECT_EQ(shown(rows[1]), QStringList{"typedSignature"});
    EXPECT_EQ(shown(rows[2]), QStringList{"pictureSignature"});
    QQuickItem* name = FindItems(rows[1], QStringLiteral("typedSignature")).value(0);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(name->property("font").value<QFont>().family(), TextStyle::InstalledFamily("Hand"));
    EXPECT_EQ(name->property("color").value<QColor>(), QColor::fromRgba(HandSignature::Black));
    Shot(QStringLiteral("ribbon-fill-sign"));

    // Forgetting one removes its row; the store keeps the other two.
    Click(FindItems(rows[0]->parentItem()->parentItem(), QStringLiteral("forgetSignatureButton")).value(0));
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader_->SavedSignatures().size() == 2u;
    }));
    EXPECT_EQ(SignatureStore(SignatureStore::FolderIn(context_->Paths().Data())).Load().size(), 2u);

    // Putting a saved signature on the page closes the drop-down.
    Click(FindItems(InFlyout("SignFlyout", "SavedSignatureList"), QStringLiteral("useSignatureButton")).value(0));
    EXPECT_EQ(reader_->Tool(), MarkTool::Signature);
    EXPECT_TRUE(reader_->PendingSignature().has_value());
    EXPECT_FALSE(IsOpen(sign));

    // A ready-made stamp arms the placing tool and closes the stamp drop-down, and the sign drop-down too
    // when it is the one open.
    reader_->SetTool(MarkTool::Select);
    ShowTab(1);
    QObject* stamps = Flyout("StampFlyout");
    Click(Part("StampButton"));
    ASSERT_TRUE(IsOpen(stamps));
    Shot(QStringLiteral("ribbon-comment-stamps"));
    const QList<QQuickItem*> choices = Collect(InFlyout("StampFlyout", "StampList"), [](QQuickItem* item) {
        return item->objectName() == QLatin1String("stampWord");
    });
    ASSERT_EQ(choices.size(), 6);
    EXPECT_EQ(choices[0]->property("text").toString(), QStringLiteral("APPROVED"));
    EXPECT_EQ(choices[0]->property("color").value<QColor>(), QColor(0xFF2E7D32));
    Click(choices[0]);
    EXPECT_EQ(reader_->Tool(), MarkTool::Signature);
    EXPECT_TRUE(reader_->PendingStamp().has_value());
    EXPECT_FALSE(IsOpen(stamps));
    reader_->SetTool(MarkTool::Select);
    ShowTab(2);
    Click(Part("SignButton"));
    ASSERT_TRUE(IsOpen(sign));
    reader_->UseStampCommand()->execute(reader_->StampList().value(3));
    Settle();
    EXPECT_EQ(reader_->Tool(), MarkTool::Signature);
    EXPECT_FALSE(IsOpen(sign));
    // No toggle shows the placing tool.
    for (const char* toggle : {"SelectToggle", "TextToggle", "FillTextToggle", "RedactToggle"})
        EXPECT_FALSE(Part(toggle)->property("checked").toBool()) << toggle;
}

// The pixels an item shows, from a grab of the whole window, at whole pixels of the item's size.
QImage Pixels(QQuickWindow* window, QQuickItem* item) {
    const QPointF at = item->mapToScene(QPointF());
    return window->grabWindow()
        .copy(QRect(qRound(at.x()), qRound(at.y()), qRound(item->width()), qRound(item->height())))
        .convertToFormat(QImage::Format_ARGB32);
}
// The sum of the channel differences of two pictures of one size.
long Difference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    long sum = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum;
}

TEST_F(ReaderRibbonTabsTest, RotateIconsKeepTheirTurnInARightToLeftLanguage) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(4);
    const auto icon = [&](const char* button) {
        return Part(button)->property("iconItem").value<QQuickItem*>();
    };
    const QImage left = Pixels(window_, icon("RotatePagesLeftButton"));
    const QImage right = Pixels(window_, icon("RotatePagesRightButton"));
    const QImage leftMirrored = left.mirrored(true, false);
    const QImage rightMirrored = right.mirrored(true, false);
    // The two turns differ from their mirror images, so a mirrored icon would show.
    ASSERT_GT(Difference(left, leftMirrored), 1000);
    ASSERT_GT(Difference(right, rightMirrored), 1000);

    Localizer::Current()->SetCulture("ar");
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Settle();
    // The ribbon itself reads from the right: the rotate group stands right of the page group.
    EXPECT_GT(Part("RotateGroup")->mapToScene(QPointF()).x(), Part("PagesGroup")->mapToScene(QPointF()).x());
    const QImage arabicLeft = Pixels(window_, icon("RotatePagesLeftButton"));
    const QImage arabicRight = Pixels(window_, icon("RotatePagesRightButton"));
    EXPECT_LT(Difference(arabicLeft, left) * 4, Difference(arabicLeft, leftMirrored));
    EXPECT_LT(Difference(arabicRight, right) * 4, Difference(arabicRight, rightMirrored));
    Shot(QStringLiteral("ribbon-pages-arabic"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    Localizer::Current()->SetCulture("en");
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
