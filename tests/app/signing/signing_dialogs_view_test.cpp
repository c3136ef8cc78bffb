// The create-signature, certificate and signature list windows over their real models, offscreen and without
// any QML warning: drawing on the pad with the pointer, Use per way, the picture limits, the certificate
// window's parts, and the list's cards and Close button.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QQuickItem>
#include <QTest>

#include "app/dialog_window_test.h"
#include "app/ocr/ocr_test_support.h"
#include "app/signing/certificate_sign_dialog.h"
#include "app/signing/signature_dialog.h"
#include "app/signing/signatures_dialog.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pictures/picture_codec.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

// Drives the signature windows with synthetic mouse and key events, then checks both the named QML
// items and the model behind them. A window test builds its model or data, hands the dialog to
// Show, acts on items found by object name and, where there is one, reads the model's result after
// closing. File pickers are answered by FakeDialogService, so filesToOpen has to be filled before
// the click that asks for a file. The test of what Use builds runs the model alone, without a
// window.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

using testing::ProductTexts;
using vantle::testing::FakeDialogService;
using vantle::testing::PumpUntil;
using vantle::testing::TempDir;

// A PNG file of the given size in bytes: a real picture, padded after its end with a trailing chunk-less tail
// (decoders stop at IEND).
QString PngOfSize(const std::filesystem::path& path, int width, int height, std::int64_t size) {
    // Four bytes per pixel, so 1200 by 600 needs 2,880,000 bytes. The cast on the first factor
    // makes the whole product a size_t calculation instead of an int one.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 0x40);
    std::vector<std::uint8_t> png =
        pdfengine::PictureCodec::EncodePng(bgra, width, height, static_cast<std::size_t>(width) * 4);
    // A size of 0 keeps the file as encoded. A positive size has to be at least the encoded
    // length, because resize would otherwise cut the picture instead of padding it.
    if (size > 0) png.resize(static_cast<std::size_t>(size), 0);
    QFile file(QString::fromStdString(path.string()));
    // EXPECT rather than ASSERT: the fatal form returns without a value, which does not compile in
    // a function that returns a QString.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
    // The QFile goes out of scope on return, which flushes and closes it, so callers can read the
    // complete file at once.
    return file.fileName();
}

// GoogleTest builds a new fixture for each test, so the temporary folder and the fake picker's
// recorded filters never carry over from one test to the next.
class SigningDialogsViewTest : public vantle::testing::DialogWindowTest {
protected:
    // Turns a point relative to the item into the window coordinates that QTest's mouse calls
    // take. The point may lie outside the item, which is how the drags leave the pad. Rounding to
    // whole pixels is why a drawn point is compared with a tolerance of 1.
    QPoint At(QQuickItem* item, QPointF local) const { return item->mapToScene(local).toPoint(); }

    // The titles and texts compared in the tests are the English ones.
    ProductTexts texts_{"en"};
    TempDir dir;
    FakeDialogService dialogs;
};

TEST_F(SigningDialogsViewTest, DragsOnThePadDrawStrokesHeldToThePad) {
    // A null model is refused by the constructor itself, before any window exists.
    EXPECT_THROW(SignatureDialog(nullptr), ArgumentNullException);
    auto& model = Keep<SignatureViewModel>(dialogs);
    Show(std::make_unique<SignatureDialog>(&model, owner_));
    QQuickWindow* window = Window();
    EXPECT_EQ(window->title(), "Create a signature");
    EXPECT_EQ(window->width(), 860);
    QQuickItem* pad = Item("Pad");
    ASSERT_NE(pad, nullptr);
    // These two sizes are also the limits the stroke is held to below, and the Width and Height
    // stored in the result.
    EXPECT_EQ(pad->width(), 520);
    EXPECT_EQ(pad->height(), 180);
    // The VBox background shows that the button is drawn by the Vantle style and not by a stock Qt
    // Quick Controls style.
    EXPECT_TRUE(Item("useButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));

    // A click makes a one-point stroke: shown as a dot, but Use stays off.
    QTest::mouseClick(window, Qt::LeftButton, {}, At(pad, {40, 50}));
    Settle();
    // Fatal, because the next line indexes the first stroke.
    ASSERT_EQ(model.Strokes().size(), 1);
    EXPECT_EQ(model.Strokes()[0].size(), 1);
    EXPECT_FALSE(model.Ink().isEmpty());
    EXPECT_FALSE(Item("useButton")->isEnabled());

    // A right press draws nothing.
    QTest::mousePress(window, Qt::RightButton, {}, At(pad, {60, 60}));
    QTest::mouseMove(window, At(pad, {90, 90}));
    QTest::mouseRelease(window, Qt::RightButton, {}, At(pad, {90, 90}));
    Settle();
    EXPECT_EQ(model.Strokes().size(), 1);

    // A drag that leaves the pad to the right and below runs along its edges.
    QTest::mousePress(window, Qt::LeftButton, {}, At(pad, {100, 40}));
    // The last two points lie outside the 520 by 180 pad: (700, 140) is held to (520, 140) and
    // (800, 400) to (520, 180).
    for (QPointF p : {QPointF(200, 80), QPointF(400, 120), QPointF(700, 140), QPointF(800, 400)})
        QTest::mouseMove(window, At(pad, p));
    QTest::mouseRelease(window, Qt::LeftButton, {}, At(pad, {800, 400}));
    Settle();
    ASSERT_EQ(model.Strokes().size(), 2);
    const QList<QPointF>& stroke = model.Strokes()[1];
    // A lower bound, so the test does not depend on whether the release adds a point of its own.
    // It also makes the index of the last but one point below valid.
    ASSERT_GE(stroke.size(), 4);
    EXPECT_NEAR(stroke.front().x(), 100, 1);
    // Whether or not the release repeats the last point, the last two both have x = 520. The
    // comparison can be exact because an edge value carries no pixel rounding.
    EXPECT_DOUBLE_EQ(stroke[stroke.size() - 2].x(), 520);
    EXPECT_DOUBLE_EQ(stroke.back().x(), 520);
    EXPECT_DOUBLE_EQ(stroke.back().y(), 180);
    // The dot alone left Use off; the dragged stroke next to it is what turns it on.
    EXPECT_TRUE(Item("useButton")->isEnabled());

    Click(Item("useButton"));
    ASSERT_TRUE(Closed());
    // Use has to leave a result before the window closes; the lines below dereference it.
    ASSERT_TRUE(model.Result());
    EXPECT_EQ(model.Result()->Kind, "draw");
    ASSERT_EQ(model.Result()->Strokes->size(), 2u);
    // A stored stroke is a flat list of x, y, x, y and so on, so one point gives two numbers.
    EXPECT_EQ(model.Result()->Strokes->at(0).size(), 2u) << "the dot is stored as its one point";
    EXPECT_EQ(model.Result()->Width, 520);
    EXPECT_EQ(model.Result()->Height, 180);
}

TEST_F(SigningDialogsViewTest, TheWaysKeepTheirContentAndEscapeLeavesNoResult) {
    auto& model = Keep<SignatureViewModel>(dialogs);
    Show(std::make_unique<SignatureDialog>(&model, owner_));
    Click(Item("mode1"));
    EXPECT_TRUE(model.IsType());
    EXPECT_TRUE(Item("typeSection")->isVisible());
    EXPECT_FALSE(Item("drawSection")->isVisible());
    // Key events go to the item with the active focus, so the box needs it before the typing
    // starts.
    Item("nameBox")->forceActiveFocus();
    Type("  Ann  ");
    // The model and the preview keep the blanks as typed. They are trimmed only when the result is
    // built, as the next test shows with "Ann Lee".
    EXPECT_EQ(model.TypedName(), "  Ann  ");
    EXPECT_EQ(Item("typedText")->property("text").toString(), "  Ann  ");
    EXPECT_EQ(Item("typedText")->property("font").value<QFont>().family(), SignatureViewModel::HandFamily());
    Click(Item("blackButton"));
    EXPECT_EQ(model.ColorIndex(), 1);
    EXPECT_EQ(Item("typedText")->property("color").value<QColor>(), QColor(0x11, 0x11, 0x11));
    Click(Item("mode2"));
    // The ink colours are hidden for a picture, whose result keeps the default colour whatever was
    // chosen before.
    EXPECT_FALSE(Item("inkRow")->isVisible());
    EXPECT_TRUE(Item("pictureEmpty")->isVisible());
    // Use looks at the current way only: the typed name is still there, but no picture has been
    // chosen.
    EXPECT_FALSE(Item("useButton")->isEnabled());
    Click(Item("rememberBox"));
    EXPECT_FALSE(model.Remember());
    QTest::keyClick(Window(), Qt::Key_Escape);
    ASSERT_TRUE(Closed());
    EXPECT_FALSE(model.Result());
    // Cancelling withholds the result but does not wipe what was entered into the model.
    EXPECT_EQ(model.TypedName(), "  Ann  ");
}

TEST_F(SigningDialogsViewTest, UseBuildsTheSignatureOfTheCurrentWay) {
    // Each way in turn with content in all three: only the current way's content is taken.
    const QString picture = PngOfSize(dir / "sig.png", 960, 320, 0);
    // One run: the way and ink index to set, and the kind the finished signature must carry.
    struct Case {
        int mode;
        int colour;
        std::string kind;
    };
    // Both inks are tried for drawing. The index 7 lies beyond the three ways and must give the
    // same outcome as the picture way, 2.
    for (const Case& c : {Case{0, 0, "draw"}, Case{0, 1, "draw"}, Case{1, 1, "type"}, Case{2, 1, "image"},
                          Case{7, 0, "image"}}) {
        // A new model per case, so no result or ink choice is left over from the case before.
        SignatureViewModel model(dialogs);
        // 12.25 and 12.75 are exact in binary and lie halfway between two tenths, which makes the
        // rounding rule visible. The second point is outside the pad on two sides and must be held
        // to (0, 180).
        model.BeginStroke(12.25, 12.75);
        model.ExtendStroke(-5, 999);
        model.EndStroke();
        model.SetTypedName(QStringLiteral("  Ann Lee "));
        // Loading is asynchronous. It has to finish before Use runs, or the picture case would
        // have nothing to take.
        WaitFor(model.LoadPictureAsync(picture));
        model.SetColorIndex(c.colour);
        model.SetModeIndex(c.mode);
        ASSERT_TRUE(model.UseCommand()->CanExecute()) << c.mode;
        model.UseCommand()->Execute();
        const HandSignature& result = *model.Result();
        EXPECT_EQ(result.Kind, c.kind);
        EXPECT_EQ(result.Id->size(), 32u);
        if (c.kind == "draw") {
            // The point (12.25, 12.75) becomes (12.2, 12.8) and (-5, 999) becomes (0, 180), stored
            // as one flat stroke.
            EXPECT_EQ(*result.Strokes, (std::vector<std::vector<double>>{{12.2, 12.8, 0, 180}}));
            EXPECT_EQ(result.Text, "");
            EXPECT_EQ(result.Color, c.colour == 1 ? HandSignature::Black : HandSignature::DarkBlue);
        } else if (c.kind == "type") {
            // Only the outer blanks go; the one inside the name stays.
            EXPECT_EQ(result.Text, "Ann Lee");
            EXPECT_TRUE(result.Strokes->empty());
            EXPECT_EQ(result.Width, 0);
            EXPECT_FALSE(result.Image);
            EXPECT_EQ(result.Color, HandSignature::Black);
        } else {
            // The 960 by 320 picture is given at half its size, 480 by 160, so its 3:1 shape is
            // kept.
            EXPECT_EQ(result.Width, 480);
            EXPECT_EQ(result.Height, 160);
            ASSERT_TRUE(result.Image);
            // The stored image is as long as the file on disk, although the size given with it is
            // the reduced one.
            EXPECT_EQ(result.Image->size(), static_cast<std::size_t>(QFileInfo(picture).size()));
            EXPECT_EQ(result.Color, HandSignature::DarkBlue) << "pictures keep the default colour";
            EXPECT_EQ(result.Text, "");
        }
    }
    // A name made only of blanks counts as empty, so Use stays off.
    SignatureViewModel blank(dialogs);
    blank.SetModeIndex(1);
    blank.SetTypedName(QStringLiteral("   "));
    EXPECT_FALSE(blank.UseCommand()->CanExecute());
    // Halves go to the even tenth: 122.5 tenths become 122 and 127.5 become 128. Plain rounding up
    // would give 12.3 for the first.
    EXPECT_EQ(SignatureViewModel::RoundToTenth(12.25), 12.2);
    EXPECT_EQ(SignatureViewModel::RoundToTenth(12.75), 12.8);
}

TEST_F(SigningDialogsViewTest, APictureUpToTenMebibytesLoadsAndLargerOnesOrNonPicturesDoNot) {
    auto& model = Keep<SignatureViewModel>(dialogs);
    // Set before the window is shown, so it opens on the picture way with its choose button in
    // reach.
    model.SetModeIndex(2);
    Show(std::make_unique<SignatureDialog>(&model, owner_));
    // The limit itself is still accepted: the file is padded to exactly MaxPictureBytes.
    dialogs.filesToOpen = {PngOfSize(dir / "exact.png", 1200, 600, SignatureViewModel::MaxPictureBytes)};
    Click(Item("choosePictureButton"));
    // The click only starts the loading; the event loop has to run until the picture arrives.
    ASSERT_TRUE(PumpUntil([&] { return model.HasPicture(); }));
    // 1200 by 600 is scaled by 480 / 1200 = 0.4, which gives 480 by 240.
    EXPECT_EQ(model.Picture().width(), 480);
    EXPECT_EQ(model.Picture().height(), 240);
    EXPECT_TRUE(Item("picture")->isVisible());
    EXPECT_FALSE(Item("pictureEmpty")->isVisible());
    EXPECT_TRUE(Item("useButton")->isEnabled());
    ASSERT_EQ(dialogs.lastFilters->size(), 1);
    EXPECT_EQ(dialogs.lastFilters->front().Patterns.size(), 6);

    // One byte more is ignored: the picture stays.
    WaitFor(model.LoadPictureAsync(
        PngOfSize(dir / "over.png", 100, 100, SignatureViewModel::MaxPictureBytes + 1)));
    // The refused file holds a valid 100 by 100 picture, so its length is the only reason to turn
    // it down, and the old size proves that nothing was replaced.
    EXPECT_EQ(model.Picture().width(), 480);
    EXPECT_EQ(model.Picture().height(), 240);

    // A text file with a picture's name clears it.
    QFile text(QString::fromStdString((dir / "note.png").string()));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing flushes the text to disk; the loader opens the file by its name and would otherwise
    // find it empty.
    text.close();
    WaitFor(model.LoadPictureAsync(text.fileName()));
    // Unlike a file that is too large, one that cannot be decoded drops the picture shown before,
    // and Use goes off with it.
    EXPECT_FALSE(model.HasPicture());
    EXPECT_FALSE(model.UseCommand()->CanExecute());
    Settle();
    EXPECT_TRUE(Item("pictureEmpty")->isVisible());
    // A file that is gone fails the loading with the reading error.
    EXPECT_ANY_THROW(WaitFor(model.LoadPictureAsync(QString::fromStdString((dir / "gone.png").string()))));
}

TEST_F(SigningDialogsViewTest, TheSignatureListShowsACardPerSignatureAndClosesByItsButton) {
    pdfengine::PdfSignatureInfo valid;
    valid.FieldName = "Signature1";
    valid.Signer = "Alice Example";
    valid.Status = pdfengine::PdfSignatureStatus::Valid;
    valid.CoversWholeFile = true;
    valid.Page = 0;
    valid.Reason = "Approval";
    // Starts as a copy, so only the fields set below differ between the two signatures.
    pdfengine::PdfSignatureInfo broken = valid;
    // Without a signer the card falls back to the field name, which is why "Signature2" is
    // expected among the names.
    broken.Signer = "";
    broken.FieldName = "Signature2";
    broken.Status = pdfengine::PdfSignatureStatus::Invalid;
    broken.HasValidationData = true;
    broken.Revocation = pdfengine::PdfRevocationStatus::Revoked;
    broken.Page = -1;
    auto dialog = std::make_unique<SignaturesDialog>(
        QStringLiteral("Contract.pdf"), std::vector<pdfengine::PdfSignatureInfo>{valid, broken}, owner_);
    // Heading and rows are read here because the dialog pointer is moved into Show below and is
    // null afterwards.
    EXPECT_EQ(dialog->Heading(), "Digital signatures in Contract.pdf");
    ASSERT_EQ(dialog->Rows().size(), 2);
    Show(std::move(dialog));
    EXPECT_EQ(Window()->title(), "Signatures");
    EXPECT_EQ(Item("heading")->property("text").toString(), "Digital signatures in Contract.pdf");
    std::vector<QQuickItem*> signers, statuses, longTerms;
    QList<QQuickItem*> pending{Window()->contentItem()};
    // Walks the visual tree level by level through childItems, collecting the repeated items of
    // all cards in one pass.
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == "signer") signers.push_back(item);
        if (item->objectName() == "status") statuses.push_back(item);
        if (item->objectName() == "longTerm") longTerms.push_back(item);
        pending.append(item->childItems());
    }
    ASSERT_EQ(signers.size(), 2u);
    QStringList names;
    for (QQuickItem* signer : signers) names.append(signer->property("text").toString());
    // Sorted so that the check does not depend on the order in which the walk meets the cards.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Alice Example", "Signature2"}));
    for (QQuickItem* status : statuses) {
        const QString text = status->property("text").toString();
        // Green goes with a text that starts with "Valid"; for any other status the line must be
        // red.
        EXPECT_EQ(status->property("color").value<QColor>(),
                  text.startsWith("Valid") ? QColor(0x16, 0xA3, 0x4A) : QColor(0xDC, 0x26, 0x26));
    }
    int boldLongTerm = 0;
    // Hidden lines are skipped, since a card may hold the item without showing it. The weight 600
    // marks the emphasised state.
    for (QQuickItem* line : longTerms)
        if (line->isVisible() && line->property("font").value<QFont>().weight() == 600) ++boldLongTerm;
    EXPECT_EQ(boldLongTerm, 1) << "the revoked line is bold";
    QTest::keyClick(Window(), Qt::Key_Escape);
    Settle();
    // Escape closes the other signing windows but must leave this one open; only its button ends
    // it.
    EXPECT_FALSE(HasClosed()) << "no key binding";
    Click(Item("CloseButton"));
    EXPECT_TRUE(Closed());
}

TEST_F(SigningDialogsViewTest, TheCertificateWindowShowsTheNoteWithoutCertificatesAndEscapeCancels) {
    EXPECT_THROW(CertificateSignDialog(nullptr), ArgumentNullException);
    // The store folder is never created here, so the model finds no certificates and the window
    // shows its note in place of the card.
    auto& model = Keep<CertificateSignViewModel>(dialogs, dir / "no-store");
    Show(std::make_unique<CertificateSignDialog>(&model, owner_));
    EXPECT_EQ(Window()->title(), "Sign with a certificate");
    EXPECT_TRUE(Item("noneBox")->isVisible());
    EXPECT_FALSE(Item("certificateCard")->isVisible());
    EXPECT_FALSE(Item("signButton")->isEnabled());
    // The server's address is shown only while the time stamp is ticked; the click below brings it
    // up.
    EXPECT_FALSE(Item("serverBox")->isVisible());
    EXPECT_EQ(Item("passwordBox")->property("echoMode").toInt(), 2);  // TextInput.Password
    EXPECT_EQ(Item("reasonBox")->property("text").toString(), "I approve this document");
    Click(Item("timestampBox"));
    EXPECT_TRUE(model.AddTimestamp());
    EXPECT_TRUE(Item("serverBox")->isVisible());
    Item("passwordBox")->forceActiveFocus();
    Type("s3cret");
    EXPECT_EQ(model.FilePassword(), "s3cret");
    // A picked file that is not there shows the system's reason.
    dialogs.filesToOpen = {QString::fromStdString((dir / "missing.p12").string())};
    Click(Item("openFileButton"));
    // The file is read after the picker has answered, so the problem appears only once the event
    // loop has run.
    ASSERT_TRUE(PumpUntil([&] { return model.HasProblem(); }));
    EXPECT_TRUE(Item("problemBox")->isVisible());
    EXPECT_EQ(dialogs.lastFilters->front().Name, "PKCS #12");
    QTest::keyClick(Window(), Qt::Key_Escape);
    ASSERT_TRUE(Closed());
    // Neither the typed password nor the failed file counts as an answer once the window is
    // cancelled.
    EXPECT_FALSE(model.Result());
}

}  // namespace
}  // namespace vantle::pdfvantle
