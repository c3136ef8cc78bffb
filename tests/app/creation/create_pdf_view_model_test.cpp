// The create-PDF dialog's model without a window, over a scripted dialog service and files made in the test:
// the three requests, the picture list (add, remove, move in one move, thumbnails of good and bad pictures),
// text files in every encoding and at the size limit, the suggested name and the commands.
#include "app/creation/create_pdf_view_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <variant>

#include "app/ocr/ocr_test_support.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::BlankPdfRequest;
using pdfengine::ImagesPdfRequest;
using pdfengine::TextPdfRequest;
using testing::ProductTexts;
using vantle::testing::FakeDialogService;
using vantle::testing::PumpUntil;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Members are built in declaration order and destroyed in reverse, so the dialog service exists
// before the model takes it and outlives it. Tests script that service after the model is built by
// filling its filesToOpen.
class CreatePdfViewModelTest : public ::testing::Test {
protected:
    // Runs the create command and returns the request, which must be of kind T. It can be called
    // again on the same model, since each run replaces the last result. A request of another kind
    // fails the check and then makes std::get throw, which ends the test.
    template <typename T>
    T Created() {
        vm.CreateCommand()->Execute();
        EXPECT_TRUE(vm.Result().has_value());
        EXPECT_TRUE(std::holds_alternative<T>(*vm.Result()));
        return std::get<T>(*vm.Result());
    }

    // A PNG picture of the size in the test's folder.
    QString Picture(const char* name, int width = 200, int height = 100) {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before saving.
        image.fill(Qt::darkCyan);
        const QString path = QString::fromStdString((dir / name).string());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The bytes are written as given, so callers can pass NULs and broken text.
    QString File(const char* name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return QString::fromStdString((dir / name).string());
    }
    // Skips the picker and returns only when the load has ended, so the editor can be checked on
    // the next line.
    void Load(const QString& path) { WaitFor(vm.LoadTextFileAsync(path)); }

    ProductTexts texts{"en"};
    TempDir dir;
    FakeDialogService dialogs;
    CreatePdfViewModel vm{dialogs};
};

TEST_F(CreatePdfViewModelTest, BlankPagesFollowThePaperOrientationAndCount) {
    EXPECT_TRUE(vm.IsBlank());
    EXPECT_EQ(vm.KindTitle(), "Blank pages");
    EXPECT_EQ(vm.PaperNames(), (QStringList{"A4", "Letter", "Legal", "A3", "A5"}));
    auto request = Created<BlankPdfRequest>();
    // A4 in points: 210 mm x 72 / 25.4 is 595.28 and 297 mm is 841.89, rounded to two decimals.
    // The sizes are compared exactly.
    EXPECT_EQ(request, (BlankPdfRequest{595.28, 841.89, 1}));
    EXPECT_EQ(vm.ResultName(), "Untitled");

    vm.SetLandscape(true);
    EXPECT_EQ(Created<BlankPdfRequest>(), (BlankPdfRequest{841.89, 595.28, 1}));
    vm.SetPaperIndex(2);
    // Landscape is still on, so Legal's 612 x 1008 comes out swapped.
    EXPECT_EQ(Created<BlankPdfRequest>(), (BlankPdfRequest{1008, 612, 1}));
    // No count means one page; other values lose their fraction and are held within 1 to 10000.
    // 2.7 gives 2, not 3, and 20000 gives 10000.
    const std::pair<std::optional<double>, int> counts[] = {
        {std::nullopt, 1}, {0.0, 1}, {20000.0, 10000}, {2.7, 2}, {-3.0, 1}, {7.0, 7}};
    for (const auto& [count, pages] : counts) {
        vm.SetPageCount(count);
        EXPECT_EQ(Created<BlankPdfRequest>().Pages, pages);
    }
    // An index outside the list falls to the nearest end: -1 gives A4 and 99 gives A5. With
    // landscape still on, A4's width is 841.89 and A5's height is 419.53.
    vm.SetPaperIndex(-1);
    EXPECT_EQ(Created<BlankPdfRequest>().Width, 841.89);
    vm.SetPaperIndex(99);
    EXPECT_EQ(Created<BlankPdfRequest>().Height, 419.53);
    // No kind selected: blank pages under their own title.
    vm.SetKindIndex(-1);
    EXPECT_FALSE(vm.IsBlank() || vm.IsImages() || vm.IsText());
    EXPECT_EQ(vm.KindTitle(), "Blank pages");
    // The return value is not needed; the helper's own checks prove that a blank request comes
    // out.
    Created<BlankPdfRequest>();
}

TEST_F(CreatePdfViewModelTest, KindChangesAnnounceInOrder) {
    QStringList order;
    QObject::connect(&vm, &CreatePdfViewModel::kindIndexChanged, [&] { order << "kind"; });
    QObject::connect(&vm, &CreatePdfViewModel::isBlankChanged, [&] { order << "blank"; });
    QObject::connect(&vm, &CreatePdfViewModel::isImagesChanged, [&] { order << "images"; });
    QObject::connect(&vm, &CreatePdfViewModel::isTextChanged, [&] { order << "text"; });
    QObject::connect(&vm, &CreatePdfViewModel::kindTitleChanged, [&] { order << "title"; });
    // The command's signal is expected last, after every property it could be judged by has been
    // announced.
    QObject::connect(vm.CreateCommand(), &Command::canExecuteChanged, [&] { order << "create"; });
    vm.SetKindIndex(1);
    EXPECT_EQ(order, (QStringList{"kind", "blank", "images", "text", "title", "create"}));
    EXPECT_EQ(vm.KindTitle(), "From images");
    EXPECT_FALSE(vm.CreateCommand()->CanExecute());
    order.clear();
    // Setting the kind it already has must announce nothing. The page count has no watched signal
    // of its own, so that call only shows that it leaves these six quiet.
    vm.SetKindIndex(1);
    vm.SetPageCount(1.0);
    EXPECT_TRUE(order.isEmpty());
}

TEST_F(CreatePdfViewModelTest, PicturesAreListedMovedAndRemoved) {
    vm.SetKindIndex(1);
    // Attached while the list is empty, so each insert, move and removal below is checked against
    // the item model contract, and a breach aborts the test.
    QAbstractItemModelTester tester(vm.Images(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialogs.filesToOpen = {Picture("one.png"), Picture("two.png"), Picture("three.png")};
    QSignalSpy hasImages(&vm, &CreatePdfViewModel::hasImagesChanged);
    WaitFor(vm.AddImagesCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.lastTitle, "Choose images");
    ASSERT_TRUE(dialogs.lastFilters.has_value());
    EXPECT_EQ(*dialogs.lastFilters, QList<FileFilter>{CreatePdfViewModel::ImageFilter()});
    EXPECT_EQ(CreatePdfViewModel::ImageFilter().Patterns,
              (QStringList{"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.gif", "*.webp"}));
    // Three pictures from one pick give one signal, not three.
    EXPECT_EQ(hasImages.count(), 1);
    ASSERT_EQ(vm.Images()->Count(), 3);
    EXPECT_EQ(vm.Images()->At<CreateImageItem>(1)->Name(), "two.png");
    // Adding selects nothing, so removal stays off, while creating needs only that the list has a
    // picture.
    EXPECT_EQ(vm.SelectedImage(), nullptr);
    EXPECT_FALSE(vm.RemoveImageCommand()->CanExecute());
    EXPECT_TRUE(vm.CreateCommand()->CanExecute());

    // Thumbnails arrive 96 wide, the height in proportion.
    ASSERT_TRUE(PumpUntil([&] {
        // The cast is unchecked and relies on the list holding nothing but CreateImageItem
        // objects.
        for (QObject* item : vm.Images()->Items())
            if (static_cast<CreateImageItem*>(item)->Thumbnail().isNull()) return false;
        return true;
    }));
    // 200 x 100 scaled to 96 wide gives 100 x 96 / 200 = 48 high.
    EXPECT_EQ(vm.Images()->At<CreateImageItem>(0)->Thumbnail().size(), QSize(96, 48));

    // Moving: one move, the item stays selected; nothing at the ends.
    QSignalSpy moved(vm.Images(), &QAbstractItemModel::rowsMoved);
    // Catches a move done as a removal plus an insert, which would still give the right order in
    // the list.
    QSignalSpy removed(vm.Images(), &QAbstractItemModel::rowsRemoved);
    auto* first = vm.Images()->At<CreateImageItem>(0);
    vm.SetSelectedImage(first);
    vm.MoveImageUpCommand()->Execute();
    EXPECT_EQ(moved.count(), 0);
    vm.MoveImageDownCommand()->Execute();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(vm.Images()->IndexOf(first), 1);
    EXPECT_EQ(vm.SelectedImage(), first);
    // The first call takes the picture from index 1 to 2; the second finds it at the end and does
    // nothing. The order is now two, three, one.
    vm.MoveImageDownCommand()->Execute();
    vm.MoveImageDownCommand()->Execute();
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(vm.Images()->IndexOf(first), 2);

    // This list has "no paper" at index 0, so Letter is 2 here, whereas it is 1 among the blank
    // page papers.
    vm.SetImagePageIndex(2);
    auto request = Created<ImagesPdfRequest>();
    EXPECT_EQ(request.Images, (std::vector<std::string>{(dir / "two.png").string(), (dir / "three.png").string(),
                                                        (dir / "one.png").string()}));
    EXPECT_EQ(request.PaperWidth, 612);
    EXPECT_EQ(request.PaperHeight, 792);
    // The default margin is 10 mm: 10 x 72 / 25.4 points.
    EXPECT_DOUBLE_EQ(request.Margin, 28.34645669291339);
    // The request starts with two.png, yet the suggested name is "one", so the name does not
    // simply follow the first row.
    EXPECT_EQ(vm.ResultName(), "one");

    // Removing the selected last picture selects the new last one; removing the only one selects none.
    QPointer<CreateImageItem> gone = first;
    vm.RemoveImageCommand()->Execute();
    EXPECT_EQ(vm.SelectedImage(), vm.Images()->At<CreateImageItem>(1));
    // Removal acts on the selection, so these two calls work only because each removal hands the
    // selection on: from index 1 to 0, then to nothing.
    vm.RemoveImageCommand()->Execute();
    vm.RemoveImageCommand()->Execute();
    EXPECT_EQ(vm.Images()->Count(), 0);
    EXPECT_EQ(vm.SelectedImage(), nullptr);
    EXPECT_FALSE(vm.HasImages());
    EXPECT_FALSE(vm.CreateCommand()->CanExecute());
    // The flag flips only twice, on at the pick and off at the last removal, but four signals are
    // expected. A listener must therefore not take the signal as proof that the value changed.
    EXPECT_EQ(hasImages.count(), 4);
    // Removal does not delete the item on the spot, so a holder of the pointer can still read it
    // here, but its thumbnail has been let go.
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone->Thumbnail().isNull());
}

TEST_F(CreatePdfViewModelTest, PicturesWithoutPaperAndTheirMargin) {
    // Index 5 lies past the list and gives no paper size, unlike the blank page papers, where a
    // high index falls to the last entry. UsesPaper still reports true for it, as for any index
    // above 0.
    const std::pair<int, std::pair<double, double>> pages[] = {{0, {0, 0}}, {1, {595.28, 841.89}}, {2, {612, 792}},
                                                               {5, {0, 0}}};
    vm.SetKindIndex(1);
    vm.AddImageFiles({Picture("a.png")});
    for (const auto& [index, size] : pages) {
        vm.SetImagePageIndex(index);
        EXPECT_EQ(vm.UsesPaper(), index > 0);
        const auto request = Created<ImagesPdfRequest>();
        EXPECT_EQ(request.PaperWidth, size.first);
        EXPECT_EQ(request.PaperHeight, size.second);
        EXPECT_DOUBLE_EQ(request.Margin, 28.34645669291339);
    }
    vm.SetImageMargin(std::nullopt);
    // An empty margin counts as 0, not as the 10 mm default.
    EXPECT_EQ(Created<ImagesPdfRequest>().Margin, 0);
    // Compared exactly, so reordering the arithmetic in Mm can fail this through the last digit
    // alone. Negative lengths become 0.
    EXPECT_EQ(CreatePdfViewModel::Mm(60.0), 170.07874015748033);
    EXPECT_EQ(CreatePdfViewModel::Mm(20.0), 56.69291338582678);
    EXPECT_EQ(CreatePdfViewModel::Mm(-4.0), 0);
}

TEST_F(CreatePdfViewModelTest, BadPicturesGetNoThumbnailAndStayListed) {
    std::string huge = "\x89PNG\r\n\x1a\n";
    // The length is passed because the literal starts with NULs and would otherwise give an empty
    // string.
    huge += std::string("\0\0\0\x0dIHDR", 8);
    // At 8 bits for each of three colours, this header promises 12 GiB of pixels, so believing it
    // would mean a huge allocation.
    huge += std::string("\x00\x01\x00\x00\x00\x01\x00\x00\x08\x02\x00\x00\x00", 13);  // 65536 x 65536
    huge += std::string(4, '\0');
    const QStringList paths{File("text.png", "not a picture at all"), File("lying.png", huge),
                            File("cut.png", std::string("\x89PNG\r\n\x1a\n", 8)),
                            QString::fromStdString((dir / "missing.jpg").string()), Picture("good.png", 40, 80)};
    vm.AddImageFiles(paths);
    ASSERT_TRUE(PumpUntil([&] { return !vm.Images()->At<CreateImageItem>(4)->Thumbnail().isNull(); }));
    // The good picture's arrival does not prove that the others have finished; the pause lets a
    // late thumbnail show itself.
    QTest::qWait(50);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vm.Images()->At<CreateImageItem>(i)->Thumbnail().isNull()) << i;
    // Small pictures are scaled up as well, and only the width is fixed: 40 x 80 becomes 96 x 192.
    EXPECT_EQ(vm.Images()->At<CreateImageItem>(4)->Thumbnail().size(), QSize(96, 192));
    EXPECT_EQ(vm.Images()->Count(), 5);
    // Calling the decoder directly shows that it refuses the file, rather than its answer being
    // merely late.
    EXPECT_TRUE(CreateImageItem::DecodeThumbnail(paths[1]).isNull());
}

TEST_F(CreatePdfViewModelTest, AThumbnailEndingAfterReleaseOrAfterItsItemIsGoneIsDropped) {
    // Large pictures make it likely that decoding is still under way when the model is released
    // and the item deleted.
    vm.AddImageFiles({Picture("a.png", 3000, 2000), Picture("b.png", 3000, 2000)});
    auto* a = vm.Images()->At<CreateImageItem>(0);
    vm.Release();
    QPointer<CreateImageItem> b = vm.Images()->At<CreateImageItem>(1);
    vm.SetSelectedImage(b);
    // The item leaves the list before it is deleted, so the list never holds a dangling pointer.
    vm.RemoveImageCommand()->Execute();
    delete b.data();
    // First the workers must end, then the event loop must run to deliver anything they queued.
    // Without both steps, an empty thumbnail would prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_TRUE(a->Thumbnail().isNull());
}

TEST_F(CreatePdfViewModelTest, TextFilesInEveryEncoding) {
    // The characters take one to four bytes in UTF-8, and the last one needs a surrogate pair in
    // UTF-16.
    const std::u16string text16 = u"Grüße, 世界 \U0001F600";
    // The literal is split after \x9F because the following "e" would be read as another hex
    // digit.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80";
    const QString expected = QString::fromStdU16String(text16);
    const auto utf16 = [&](bool big) {
        std::string out;
        for (char16_t c : text16) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            out += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const auto utf32 = [&](bool big) {
        std::string out;
        // Goes by code points, so the last character is one four-byte unit here, where UTF-16
        // writes two units.
        for (uint c : expected.toUcs4()) {
            char b[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                         static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
            out += big ? std::string{b[3], b[2], b[1], b[0]} : std::string(b, 4);
        }
        return out;
    };
    // Marks containing NULs need an explicit length. The UTF-32 little-endian mark begins with the
    // UTF-16 one, FF FE, so the longer mark has to be recognised first. Bytes that are not valid
    // UTF-8 each become U+FFFD, and control characters are kept.
    const std::pair<std::string, QString> cases[] = {
        {utf8, expected},
        {"\xEF\xBB\xBF" + utf8, expected},
        {"\xFF\xFE" + utf16(false), expected},
        {"\xFE\xFF" + utf16(true), expected},
        {std::string("\xFF\xFE\0\0", 4) + utf32(false), expected},
        {std::string("\0\0\xFE\xFF", 4) + utf32(true), expected},
        {"a\xFF" "b\xC3", QStringLiteral("a\uFFFDb\uFFFD")},
        {std::string("\x00\x01\x02", 3), QString::fromUtf8("\x00\x01\x02", 3)},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(CreatePdfViewModel::DecodeText(QByteArray::fromStdString(bytes)), text);
    }
    Load(File("note.markdown", "\xEF\xBB\xBF" + utf8));
    EXPECT_EQ(vm.Text(), expected);
}

TEST_F(CreatePdfViewModelTest, OpeningATextFileFillsTheEditorTitleAndName) {
    vm.SetKindIndex(2);
    EXPECT_FALSE(vm.CreateCommand()->CanExecute());
    // Text of white space alone does not count as content.
    vm.SetText(QStringLiteral("  \n\t \r\n"));
    EXPECT_FALSE(vm.CreateCommand()->CanExecute());

    // The capital extension shows that .txt is matched regardless of case.
    dialogs.filesToOpen = {File("Notes.TXT", "plain")};
    WaitFor(vm.OpenTextFileCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.lastTitle, "Choose a text or Markdown file");
    EXPECT_EQ(*dialogs.lastFilters, QList<FileFilter>{CreatePdfViewModel::TextFilter()});
    EXPECT_EQ(vm.Text(), "plain");
    EXPECT_FALSE(vm.Markdown());
    EXPECT_EQ(vm.DocumentTitle(), "Notes");
    EXPECT_TRUE(vm.CreateCommand()->CanExecute());
    // The first file switches Markdown on; the others, including one without an extension, show
    // that they do not switch it off.
    for (const char* name : {"a.md", "b.markdown", "c.text", "d"}) {
        Load(File(name, "x"));
        EXPECT_TRUE(vm.Markdown()) << name;
    }
    // The title stays as typed; the suggested name follows the last file.
    vm.SetDocumentTitle(QStringLiteral("  My title "));
    Load(File("report.v2.md", "# Heading"));
    EXPECT_EQ(vm.DocumentTitle(), "  My title ");
    vm.SetFontSize(4.0);
    auto request = Created<TextPdfRequest>();
    EXPECT_EQ(request.Text, "# Heading");
    EXPECT_TRUE(request.Markdown);
    EXPECT_EQ(request.PageWidth, 595.28);
    EXPECT_EQ(request.FontSize, 6);
    EXPECT_DOUBLE_EQ(request.Margin, 56.69291338582678);
    // The title is trimmed only in the request; the editor keeps the spaces as typed.
    EXPECT_EQ(request.Title, "My title");
    // Only the last extension is dropped, so "report.v2.md" keeps its ".v2".
    EXPECT_EQ(vm.ResultName(), "report.v2");
    vm.SetFontSize(60.0);
    EXPECT_EQ(Created<TextPdfRequest>().FontSize, 48);
    vm.SetFontSize(std::nullopt);
    vm.SetTextPaperIndex(1);
    request = Created<TextPdfRequest>();
    // An empty size gives the default of 11, while typed sizes are held within 6 to 48.
    EXPECT_EQ(request.FontSize, 11);
    EXPECT_EQ(request.PageHeight, 792);

    // Pictures added later keep the text file's name.
    vm.SetKindIndex(1);
    vm.AddImageFiles({Picture("photo.png")});
    Created<ImagesPdfRequest>();
    EXPECT_EQ(vm.ResultName(), "report.v2");
}

TEST_F(CreatePdfViewModelTest, TheTitleNamesATextDocumentWithoutAFile) {
    vm.SetKindIndex(2);
    vm.SetText(QStringLiteral("Hello"));
    vm.SetDocumentTitle(QStringLiteral("  Letter  "));
    Created<TextPdfRequest>();
    EXPECT_EQ(vm.ResultName(), "Letter");
    // A title of spaces counts as none, both in the request and for the suggested name.
    vm.SetDocumentTitle(QStringLiteral("   "));
    EXPECT_EQ(Created<TextPdfRequest>().Title, std::nullopt);
    EXPECT_EQ(vm.ResultName(), "Untitled");
}

TEST_F(CreatePdfViewModelTest, TooLargeAndUnreadableFilesLeaveTheEditorAsItWas) {
    vm.SetText(QStringLiteral("typed"));
    // Turned off first, because a failed load of a .md file that still set Markdown would
    // otherwise go unseen.
    vm.SetMarkdown(false);
    // The limit is inclusive: exactly MaxTextBytes loads, one byte more is refused.
    const QString exact = File("exact.md", std::string(CreatePdfViewModel::MaxTextBytes, 'a'));
    const QString over = File("over.md", std::string(CreatePdfViewModel::MaxTextBytes + 1, 'a'));
    Load(over);
    EXPECT_EQ(vm.Problem(), "This file is larger than 20 MB. Open it in a text editor and paste the part you need.");
    EXPECT_TRUE(vm.HasProblem());
    EXPECT_EQ(vm.Text(), "typed");
    EXPECT_FALSE(vm.Markdown());
    EXPECT_EQ(vm.DocumentTitle(), "");
    Load(QString::fromStdString((dir / "gone.txt").string()));
    EXPECT_FALSE(vm.Problem().isEmpty());
    EXPECT_EQ(vm.Text(), "typed");
    Load(exact);
    EXPECT_EQ(vm.Text().size(), CreatePdfViewModel::MaxTextBytes);
    // A successful load does not clear the problem left by the earlier failures.
    EXPECT_TRUE(vm.HasProblem());
    EXPECT_EQ(vm.DocumentTitle(), "exact");
}

TEST_F(CreatePdfViewModelTest, CancelLeavesNoResultAndAnEmptyPickerChangesNothing) {
    QSignalSpy closing(&vm, &DialogViewModel::CloseRequested);
    dialogs.filesToOpen = {};
    WaitFor(vm.AddImagesCommand()->ExecuteAsync());
    WaitFor(vm.OpenTextFileCommand()->ExecuteAsync());
    EXPECT_EQ(vm.Images()->Count(), 0);
    EXPECT_EQ(vm.Text(), "");
    vm.CancelCommand()->Execute();
    EXPECT_EQ(closing.count(), 1);
    // Blank pages could have been created at this point, so the missing result is due to
    // cancelling alone.
    EXPECT_FALSE(vm.Result().has_value());
}

}  // namespace
}  // namespace vantle::pdfvantle
