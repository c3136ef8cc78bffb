/*
 * Holds the choices of the create dialog and turns them into one engine request. Setters store and
 * signal only a real change, and those that affect whether Create is possible also refresh its
 * command once that exists. Pictures enter through AddImageFiles and text through
 * LoadTextFileAsync, which reads on the pool and applies the outcome after it resumes; both can
 * set suggestedName_, from which the result's name is taken. Create stores the request and its
 * name before asking the window to close, while cancelling asks for the same close and stores
 * nothing.
 */
#include "app/creation/create_pdf_view_model.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "core/async.h"
#include "engine/pdf_paper_size.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfPaperSize;

// Clamps the index, so -1 gives the first paper and an index past the end the last; this relies on
// the standard list holding at least one.
const PdfPaperSize& Paper(int index) {
    const auto& papers = PdfPaperSize::Standard();
    return papers[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(papers.size()) - 1))];
}

// What reading a text file gave: its text, or that it is too large, or why it could not be read.
struct TextFile {
    bool tooLarge = false;
    QString error;
    QString text;
};

// Runs on a pool thread, decoding included, so it reports through its return value and touches no
// model state.
TextFile ReadTextFile(const QString& path) {
    TextFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // A file that reports its size is refused here before any of it is read.
    if (file.size() > CreatePdfViewModel::MaxTextBytes) {
        result.tooLarge = true;
        return result;
    }
    // Read no further than one byte past the limit: a file that grew since, or one that reports no size,
    // is still refused without holding more than that.
    const QByteArray bytes = file.read(CreatePdfViewModel::MaxTextBytes + 1);
    // read has no error return, so the file's error state tells a failed read from a short or
    // empty file.
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    // The limit is 20971520 bytes: that many are accepted, and the one extra byte asked for above
    // shows that there is more.
    if (bytes.size() > CreatePdfViewModel::MaxTextBytes) {
        result.tooLarge = true;
        return result;
    }
    result.text = CreatePdfViewModel::DecodeText(bytes);
    return result;
}

// Decides whether a loaded file starts as plain text: NOTES.TXT counts, while notes.md and a name
// without an extension open as Markdown.
bool EndsWithTxt(const QString& path) {
    return path.size() >= 4 && path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
}

}  // namespace

const FileFilter& CreatePdfViewModel::ImageFilter() {
    static const FileFilter filter{QStringLiteral("Images"),
                                   {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                    QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.webp")}};
    return filter;
}

const FileFilter& CreatePdfViewModel::TextFilter() {
    static const FileFilter filter{
        QStringLiteral("Text"), {QStringLiteral("*.md"), QStringLiteral("*.markdown"), QStringLiteral("*.txt")}};
    return filter;
}

CreatePdfViewModel::CreatePdfViewModel(IDialogService& dialogs, QObject* parent)
    : DialogViewModel(parent), dialogs_(dialogs), images_(this) {}

// Picks the encoding from the leading mark and decodes what follows it. EF BB BF 41 skips three
// bytes and gives "A"; without a mark nothing is skipped and the bytes are taken as UTF-8.
QString CreatePdfViewModel::DecodeText(const QByteArray& bytes) {
    // The length check must come first, because std::equal reads as many bytes as the mark has.
    // Comparing as unsigned lets 0xFF match where char is signed.
    const auto starts = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
        return std::equal(mark.begin(), mark.end(), reinterpret_cast<const unsigned char*>(bytes.constData()));
    };
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype mark = 0;
    if (starts({0xFF, 0xFE, 0x00, 0x00})) {
        encoding = QStringConverter::Utf32LE;
        mark = 4;
    } else if (starts({0x00, 0x00, 0xFE, 0xFF})) {
        encoding = QStringConverter::Utf32BE;
        mark = 4;
    } else if (starts({0xEF, 0xBB, 0xBF})) {
        mark = 3;
    } else if (starts({0xFF, 0xFE})) {
        encoding = QStringConverter::Utf16LE;
        mark = 2;
    } else if (starts({0xFE, 0xFF})) {
        encoding = QStringConverter::Utf16BE;
        mark = 2;
    }
    // The decoder writes U+FFFD for malformed bytes, and for a unit left incomplete at the end.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(mark));
}

// The three kind flags and the title derive from the index, so each needs its own signal.
// CanCreate tests different data for each kind, so the command is refreshed too.
void CreatePdfViewModel::SetKindIndex(int value) {
    if (value == kindIndex_) return;
    kindIndex_ = value;
    emit kindIndexChanged();
    emit isBlankChanged();
    emit isImagesChanged();
    emit isTextChanged();
    emit kindTitleChanged();
    if (createCommand_) createCommand_->RaiseCanExecuteChanged();
}

// Any index but 1 and 2 is treated as blank, as in CanCreate and Create, although IsBlank holds
// for 0 alone.
QString CreatePdfViewModel::KindTitle() const {
    if (kindIndex_ == 1) return vantle::Text("pdf.create.images");
    if (kindIndex_ == 2) return vantle::Text("pdf.create.text");
    return vantle::Text("pdf.create.blank");
}

// Keeps the order of the standard list, so a row number is the index that Paper expects.
QStringList CreatePdfViewModel::PaperNames() {
    QStringList names;
    for (const PdfPaperSize& paper : PdfPaperSize::Standard()) names.append(QString::fromStdString(paper.Name));
    return names;
}

void CreatePdfViewModel::SetPaperIndex(int value) {
    if (value == paperIndex_) return;
    paperIndex_ = value;
    emit paperIndexChanged();
}

void CreatePdfViewModel::SetLandscape(bool value) {
    if (value == landscape_) return;
    landscape_ = value;
    emit landscapeChanged();
}

// Stores the number as given, even none or out of range; Create applies the limits. The margins
// and the font size work the same way.
void CreatePdfViewModel::SetPageCount(std::optional<double> value) {
    if (SameNumber(value, pageCount_)) return;
    pageCount_ = value;
    emit pageCountChanged();
}

QVariant CreatePdfViewModel::PageCountValue() const {
    return ToQmlNumber(pageCount_);
}

// The QVariant pair is what QML binds to; it only converts, and leaves comparing and signalling to
// the typed setter.
void CreatePdfViewModel::SetPageCountValue(const QVariant& value) {
    SetPageCount(FromQmlNumber(value));
}

// Removing and moving are enabled by a selection, so a change of it refreshes those commands. A
// command nobody has asked for yet is still null.
void CreatePdfViewModel::SetSelectedImage(CreateImageItem* value) {
    if (value == selectedImage_) return;
    selectedImage_ = value;
    emit selectedImageChanged();
    for (Command* command : {removeImageCommand_, moveImageUpCommand_, moveImageDownCommand_})
        if (command) command->RaiseCanExecuteChanged();
}

// usesPaper is signalled on every change of the index, also from 1 to 2 where its value stays
// true.
void CreatePdfViewModel::SetImagePageIndex(int value) {
    if (value == imagePageIndex_) return;
    imagePageIndex_ = value;
    emit imagePageIndexChanged();
    emit usesPaperChanged();
}

void CreatePdfViewModel::SetImageMargin(std::optional<double> value) {
    if (SameNumber(value, imageMargin_)) return;
    imageMargin_ = value;
    emit imageMarginChanged();
}

QVariant CreatePdfViewModel::ImageMarginValue() const {
    return ToQmlNumber(imageMargin_);
}

void CreatePdfViewModel::SetImageMarginValue(const QVariant& value) {
    SetImageMargin(FromQmlNumber(value));
}

// CanCreate looks for a visible character in the text, so each edit can switch the Create command.
void CreatePdfViewModel::SetText(const QString& value) {
    if (value == text_) return;
    text_ = value;
    emit textChanged();
    if (createCommand_) createCommand_->RaiseCanExecuteChanged();
}

void CreatePdfViewModel::SetMarkdown(bool value) {
    if (value == markdown_) return;
    markdown_ = value;
    emit markdownChanged();
}

void CreatePdfViewModel::SetFontSize(std::optional<double> value) {
    if (SameNumber(value, fontSize_)) return;
    fontSize_ = value;
    emit fontSizeChanged();
}

QVariant CreatePdfViewModel::FontSizeValue() const {
    return ToQmlNumber(fontSize_);
}

void CreatePdfViewModel::SetFontSizeValue(const QVariant& value) {
    SetFontSize(FromQmlNumber(value));
}

void CreatePdfViewModel::SetTextMargin(std::optional<double> value) {
    if (SameNumber(value, textMargin_)) return;
    textMargin_ = value;
    emit textMarginChanged();
}

QVariant CreatePdfViewModel::TextMarginValue() const {
    return ToQmlNumber(textMargin_);
}

void CreatePdfViewModel::SetTextMarginValue(const QVariant& value) {
    SetTextMargin(FromQmlNumber(value));
}

void CreatePdfViewModel::SetTextPaperIndex(int value) {
    if (value == textPaperIndex_) return;
    textPaperIndex_ = value;
    emit textPaperIndexChanged();
}

void CreatePdfViewModel::SetDocumentTitle(const QString& value) {
    if (value == documentTitle_) return;
    documentTitle_ = value;
    emit documentTitleChanged();
}

void CreatePdfViewModel::SetProblem(const QString& value) {
    if (value == problem_) return;
    problem_ = value;
    emit problemChanged();
    emit hasProblemChanged();
}

// Has to follow each change in the number of pictures, since hasImages and CanCreate are computed
// from the list and do not signal by themselves.
void CreatePdfViewModel::ImagesChanged() {
    emit hasImagesChanged();
    if (createCommand_) createCommand_->RaiseCanExecuteChanged();
}

// No selection counts as not found, so callers need a single test for a negative index.
int CreatePdfViewModel::IndexOf(CreateImageItem* item) const {
    return item ? images_.IndexOf(item) : -1;
}

// Makes the model the parent of each item. The same path given twice becomes two items, and so two
// entries in the request.
void CreatePdfViewModel::AddImageFiles(const QStringList& paths) {
    QList<QObject*> items;
    for (const QString& path : paths) items.append(new CreateImageItem(path, this));
    images_.AppendRange(items);
    for (QObject* item : items) static_cast<CreateImageItem*>(item)->LoadThumbnail();
    // completeBaseName drops only the last extension: trip.2.jpg suggests trip.2. A name set
    // earlier, by pictures or a text file, is kept.
    if (!paths.isEmpty() && suggestedName_.isEmpty()) suggestedName_ = QFileInfo(paths.front()).completeBaseName();
    ImagesChanged();
}

QCoro::Task<> CreatePdfViewModel::AddImages() {
    auto picking = dialogs_.OpenFilesAsync(vantle::Text("pdf.create.images.choose"), true,
                                           QList<FileFilter>{ImageFilter()});
    const QStringList paths = co_await picking;
    // A picker closed without a choice gives no paths; nothing is appended then and the suggested
    // name stays.
    AddImageFiles(paths);
}

void CreatePdfViewModel::RemoveImage() {
    const int index = IndexOf(selectedImage_);
    if (index < 0) return;
    // Fetched before the row goes, because afterwards the index means the next picture.
    auto* item = images_.At<CreateImageItem>(index);
    images_.RemoveAt(index);
    // The item stays with the model until it goes: a view may still be taking its row down.
    item->Release();
    // Selects the picture that moved into the gap, or the new last one: removing index 2 of three
    // selects index 1, and removing the only picture selects none.
    SetSelectedImage(images_.Count() > 0 ? images_.At<CreateImageItem>(std::min(index, images_.Count() - 1))
                                         : nullptr);
    ImagesChanged();
}

// Stops at the ends: from row 0 a step of -1 clamps back to 0 and nothing moves. The order of the
// list is the order of the pictures in the request.
void CreatePdfViewModel::MoveImage(int step) {
    const int from = IndexOf(selectedImage_);
    if (from < 0) return;
    const int to = std::clamp(from + step, 0, images_.Count() - 1);
    if (to != from) images_.Move(from, to);
}

QCoro::Task<> CreatePdfViewModel::OpenTextFile() {
    auto picking = dialogs_.OpenFilesAsync(vantle::Text("pdf.create.text.choose"), false,
                                           QList<FileFilter>{TextFilter()});
    const QStringList paths = co_await picking;
    // Without a choice the text, title and notice stay as they are.
    if (paths.isEmpty()) co_return;
    auto loading = LoadTextFileAsync(paths.front());
    co_await loading;
}

// The path is taken by value because the coroutine suspends, and a reference could outlive the
// caller's string. On either failure only the notice changes; the text already in the editor is
// kept.
QCoro::Task<> CreatePdfViewModel::LoadTextFileAsync(QString path) {
    // The pool's lambda holds its own copy of the path and no pointer to the model.
    auto reading = RunOnPool([path] { return ReadTextFile(path); });
    const TextFile file = co_await reading;
    if (file.tooLarge) {
        SetProblem(vantle::Text("pdf.create.text.tooLarge"));
        co_return;
    }
    // The dialog has no text of its own for a file that cannot be read: the system's reason is the notice.
    if (!file.error.isEmpty()) {
        SetProblem(file.error);
        co_return;
    }
    SetText(file.text);
    SetMarkdown(!EndsWithTxt(path));
    // Replaces an earlier suggestion, unlike AddImageFiles, while a document title that is already
    // there is kept.
    suggestedName_ = QFileInfo(path).completeBaseName();
    if (documentTitle_.isEmpty()) SetDocumentTitle(suggestedName_);
}

// 25.4 mm give 72 points, so 10 mm are about 28.35. NaN needs its own test because comparing it
// with 0 is false.
double CreatePdfViewModel::Mm(const std::optional<double>& value) {
    const double millimetres = value.value_or(0.0);
    return (std::isnan(millimetres) || millimetres < 0 ? 0.0 : millimetres) * PointsPerMm;
}

// Pictures need at least one entry and text at least one character that is not white space; blank
// pages need nothing, as Create corrects their count.
bool CreatePdfViewModel::CanCreate() const {
    if (kindIndex_ == 1) return HasImages();
    if (kindIndex_ == 2)
        return std::any_of(text_.begin(), text_.end(), [](QChar c) { return !c.isSpace(); });
    return true;
}

// Expects CanCreate to hold, which CreateCommand tests just before. Only the settings of the
// chosen kind are read; what was entered for the others is ignored.
void CreatePdfViewModel::Create() {
    if (kindIndex_ == 1) {
        pdfengine::ImagesPdfRequest request;
        for (QObject* item : images_.Items())
            request.Images.push_back(static_cast<CreateImageItem*>(item)->Path().toStdString());
        // Any index but 1 and 2 means no paper, and the request's paper size then stays as the
        // request initialises it. The same happens if the name is not found.
        const char* paper = imagePageIndex_ == 1 ? "A4" : imagePageIndex_ == 2 ? "Letter" : nullptr;
        if (const auto size = paper ? PdfPaperSize::Find(paper) : std::nullopt) {
            request.PaperWidth = size->Width;
            request.PaperHeight = size->Height;
        }
        request.Margin = Mm(imageMargin_);
        result_ = std::move(request);
        resultName_ = suggestedName_.isEmpty() ? vantle::Text("pdf.create.untitled") : suggestedName_;
    } else if (kindIndex_ == 2) {
        pdfengine::TextPdfRequest request;
        request.Text = text_.toStdString();
        request.Markdown = markdown_;
        const PdfPaperSize& paper = Paper(textPaperIndex_);
        request.PageWidth = paper.Width;
        request.PageHeight = paper.Height;
        request.Margin = Mm(textMargin_);
        const double size = fontSize_.value_or(11.0);
        // An emptied field or NaN gives 11, and 100 becomes 48. NaN is tested apart because clamp
        // would pass it through.
        request.FontSize = std::isnan(size) ? 11.0 : std::clamp(size, 6.0, 48.0);
        // A title of spaces alone counts as none: the request gets no title and the name falls
        // through to the next choice.
        const QString title = documentTitle_.trimmed();
        if (!title.isEmpty()) request.Title = title.toStdString();
        result_ = std::move(request);
        // The loaded file's name goes before the title, and the untitled text is the last resort.
        resultName_ = !suggestedName_.isEmpty() ? suggestedName_
                      : !title.isEmpty()        ? title
                                                : vantle::Text("pdf.create.untitled");
    } else {
        const PdfPaperSize& paper = Paper(paperIndex_);
        const double count = pageCount_.value_or(1.0);
        pdfengine::BlankPdfRequest request;
        // Landscape swaps the sides: a paper of 595 by 842 gives pages of 842 by 595.
        request.Width = landscape_ ? paper.Height : paper.Width;
        request.Height = landscape_ ? paper.Width : paper.Height;
        // Clamped while still a double, because casting a value outside int's range is undefined.
        // The cast drops the fraction: 2.9 gives 2 pages, and 0 is raised to 1.
        request.Pages = std::isnan(count) ? 1 : static_cast<int>(std::clamp(count, 1.0, 10000.0));
        result_ = request;
        resultName_ = vantle::Text("pdf.create.untitled");
    }
    // Comes last, so that a handler of the signal already finds the result and its name.
    emit CloseRequested();
}

// Only the thumbnails go; the items, their paths and the result stay readable after the window has
// closed.
void CreatePdfViewModel::Release() {
    for (QObject* item : images_.Items()) static_cast<CreateImageItem*>(item)->Release();
}

// Like the other commands, made on first request as a child of the model and then kept, so the
// CONSTANT property always gives the same object.
AsyncCommand* CreatePdfViewModel::AddImagesCommand() {
    if (!addImagesCommand_) addImagesCommand_ = new AsyncCommand([this](QVariant) { return AddImages(); }, {}, this);
    return addImagesCommand_;
}

Command* CreatePdfViewModel::RemoveImageCommand() {
    if (!removeImageCommand_)
        removeImageCommand_ = new Command([this](const QVariant&) { RemoveImage(); },
                                          [this](const QVariant&) { return selectedImage_ != nullptr; }, this);
    return removeImageCommand_;
}

// Stays enabled on the first row, where MoveImage does nothing; the same holds for moving down on
// the last.
Command* CreatePdfViewModel::MoveImageUpCommand() {
    if (!moveImageUpCommand_)
        moveImageUpCommand_ = new Command([this](const QVariant&) { MoveImage(-1); },
                                          [this](const QVariant&) { return selectedImage_ != nullptr; }, this);
    return moveImageUpCommand_;
}

Command* CreatePdfViewModel::MoveImageDownCommand() {
    if (!moveImageDownCommand_)
        moveImageDownCommand_ = new Command([this](const QVariant&) { MoveImage(1); },
                                            [this](const QVariant&) { return selectedImage_ != nullptr; }, this);
    return moveImageDownCommand_;
}

AsyncCommand* CreatePdfViewModel::OpenTextFileCommand() {
    if (!openTextFileCommand_)
        openTextFileCommand_ = new AsyncCommand([this](QVariant) { return OpenTextFile(); }, {}, this);
    return openTextFileCommand_;
}

Command* CreatePdfViewModel::CreateCommand() {
    if (!createCommand_)
        createCommand_ = new Command(
            [this](const QVariant&) {
                // Tested again at the moment of running, so Create never builds a request without
                // pictures or text for those kinds.
                if (CanCreate()) Create();
            },
            [this](const QVariant&) { return CanCreate(); }, this);
    return createCommand_;
}

Command* CreatePdfViewModel::CancelCommand() {
    // Leaves the result untouched, so it is still none unless Create has run.
    if (!cancelCommand_) cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
