// The model of the create-PDF dialog: a new document of blank pages, of one page per picture, or laid out
// from plain text or Markdown. The reader makes it with its dialog service (for the two file pickers), shows
// the dialog and, once the window has closed, hands Result (none when cancelled) and ResultName to its
// document creation. The model writes nothing; it lists pictures with their thumbnails, loads a text file
// into its editor and builds the request. Problem is a notice (a text file that is too large or could not be
// read) and never blocks Create.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "app/creation/create_image_item.h"
#include "engine/creation/pdf_create_request.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

class CreatePdfViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The create-PDF dialog's model comes from the reader.")
    Q_PROPERTY(int kindIndex READ KindIndex WRITE SetKindIndex NOTIFY kindIndexChanged)
    Q_PROPERTY(bool isBlank READ IsBlank NOTIFY isBlankChanged)
    Q_PROPERTY(bool isImages READ IsImages NOTIFY isImagesChanged)
    Q_PROPERTY(bool isText READ IsText NOTIFY isTextChanged)
    Q_PROPERTY(QString kindTitle READ KindTitle NOTIFY kindTitleChanged)
    Q_PROPERTY(QStringList paperNames READ PaperNames CONSTANT)
    Q_PROPERTY(int paperIndex READ PaperIndex WRITE SetPaperIndex NOTIFY paperIndexChanged)
    Q_PROPERTY(bool landscape READ Landscape WRITE SetLandscape NOTIFY landscapeChanged)
    Q_PROPERTY(QVariant pageCount READ PageCountValue WRITE SetPageCountValue NOTIFY pageCountChanged)
    Q_PROPERTY(vantle::QObjectListModel* images READ Images CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::CreateImageItem* selectedImage READ SelectedImage WRITE SetSelectedImage
                   NOTIFY selectedImageChanged)
    Q_PROPERTY(int imagePageIndex READ ImagePageIndex WRITE SetImagePageIndex NOTIFY imagePageIndexChanged)
    Q_PROPERTY(bool usesPaper READ UsesPaper NOTIFY usesPaperChanged)
    Q_PROPERTY(QVariant imageMargin READ ImageMarginValue WRITE SetImageMarginValue NOTIFY imageMarginChanged)
    Q_PROPERTY(bool hasImages READ HasImages NOTIFY hasImagesChanged)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool markdown READ Markdown WRITE SetMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QVariant fontSize READ FontSizeValue WRITE SetFontSizeValue NOTIFY fontSizeChanged)
    Q_PROPERTY(QVariant textMargin READ TextMarginValue WRITE SetTextMarginValue NOTIFY textMarginChanged)
    Q_PROPERTY(int textPaperIndex READ TextPaperIndex WRITE SetTextPaperIndex NOTIFY textPaperIndexChanged)
    Q_PROPERTY(QString documentTitle READ DocumentTitle WRITE SetDocumentTitle NOTIFY documentTitleChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(vantle::AsyncCommand* addImagesCommand READ AddImagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* removeImageCommand READ RemoveImageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* moveImageUpCommand READ MoveImageUpCommand CONSTANT)
    Q_PROPERTY(vantle::Command* moveImageDownCommand READ MoveImageDownCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* openTextFileCommand READ OpenTextFileCommand CONSTANT)
    Q_PROPERTY(vantle::Command* createCommand READ CreateCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    static constexpr double PointsPerMm = 72 / 25.4;
    // The largest text file that is read: 20 MiB (a file of exactly that size is read).
    static constexpr std::int64_t MaxTextBytes = 20 * 1024 * 1024;
    static const FileFilter& ImageFilter();
    static const FileFilter& TextFilter();

    explicit CreatePdfViewModel(IDialogService& dialogs, QObject* parent = nullptr);

    int KindIndex() const { return kindIndex_; }
    void SetKindIndex(int value);
    bool IsBlank() const { return kindIndex_ == 0; }
    bool IsImages() const { return kindIndex_ == 1; }
    bool IsText() const { return kindIndex_ == 2; }
    QString KindTitle() const;
    static QStringList PaperNames();

    int PaperIndex() const { return paperIndex_; }
    void SetPaperIndex(int value);
    bool Landscape() const { return landscape_; }
    void SetLandscape(bool value);
    const std::optional<double>& PageCount() const { return pageCount_; }
    void SetPageCount(std::optional<double> value);
    QVariant PageCountValue() const;
    void SetPageCountValue(const QVariant& value);

    QObjectListModel* Images() { return &images_; }
    CreateImageItem* SelectedImage() const { return selectedImage_; }
    void SetSelectedImage(CreateImageItem* value);
    int ImagePageIndex() const { return imagePageIndex_; }
    void SetImagePageIndex(int value);
    bool UsesPaper() const { return imagePageIndex_ > 0; }
    const std::optional<double>& ImageMargin() const { return imageMargin_; }
    void SetImageMargin(std::optional<double> value);
    QVariant ImageMarginValue() const;
    void SetImageMarginValue(const QVariant& value);
    bool HasImages() const { return images_.Count() > 0; }

    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    bool Markdown() const { return markdown_; }
    void SetMarkdown(bool value);
    const std::optional<double>& FontSize() const { return fontSize_; }
    void SetFontSize(std::optional<double> value);
    QVariant FontSizeValue() const;
    void SetFontSizeValue(const QVariant& value);
    const std::optional<double>& TextMargin() const { return textMargin_; }
    void SetTextMargin(std::optional<double> value);
    QVariant TextMarginValue() const;
    void SetTextMarginValue(const QVariant& value);
    int TextPaperIndex() const { return textPaperIndex_; }
    void SetTextPaperIndex(int value);
    const QString& DocumentTitle() const { return documentTitle_; }
    void SetDocumentTitle(const QString& value);

    const QString& Problem() const { return problem_; }
    bool HasProblem() const { return !problem_.isEmpty(); }

    // Set by Create; none until then, and after a cancel.
    const std::optional<pdfengine::PdfCreateRequest>& Result() const { return result_; }
    const QString& ResultName() const { return resultName_; }

    // Appends pictures by path, each starting its thumbnail; the first path names the document when nothing
    // has yet.
    void AddImageFiles(const QStringList& paths);
    // Loads a text file into the editor (see the header for the notices).
    QCoro::Task<> LoadTextFileAsync(QString path);
    // Millimetres (none counts as 0, negative as 0) in points.
    static double Mm(const std::optional<double>& value);
    bool CanCreate() const;
    // Disposes the thumbnail of every picture, also of those still being decoded. The window calls it once it
    // has closed.
    void Release();
    void OnClosed() override { Release(); }

    AsyncCommand* AddImagesCommand();
    Command* RemoveImageCommand();
    Command* MoveImageUpCommand();
    Command* MoveImageDownCommand();
    AsyncCommand* OpenTextFileCommand();
    Command* CreateCommand();
    Command* CancelCommand();

    // The text file's content as the dialog reads it: a byte-order mark decides UTF-8, UTF-16 or UTF-32
    // (either byte order), UTF-8 without one; malformed bytes become U+FFFD.
    static QString DecodeText(const QByteArray& bytes);

signals:
    void kindIndexChanged();
    void isBlankChanged();
    void isImagesChanged();
    void isTextChanged();
    void kindTitleChanged();
    void paperIndexChanged();
    void landscapeChanged();
    void pageCountChanged();
    void selectedImageChanged();
    void imagePageIndexChanged();
    void usesPaperChanged();
    void imageMarginChanged();
    void hasImagesChanged();
    void textChanged();
    void markdownChanged();
    void fontSizeChanged();
    void textMarginChanged();
    void textPaperIndexChanged();
    void documentTitleChanged();
    void problemChanged();
    void hasProblemChanged();

private:
    QCoro::Task<> AddImages();
    QCoro::Task<> OpenTextFile();
    void RemoveImage();
    void MoveImage(int step);
    void Create();
    void SetProblem(const QString& value);
    void ImagesChanged();
    int IndexOf(CreateImageItem* item) const;

    IDialogService& dialogs_;
    int kindIndex_ = 0;
    int paperIndex_ = 0;
    bool landscape_ = false;
    std::optional<double> pageCount_ = 1.0;
    QObjectListModel images_;
    CreateImageItem* selectedImage_ = nullptr;
    int imagePageIndex_ = 1;
    std::optional<double> imageMargin_ = 10.0;
    QString text_ = QStringLiteral("");
    bool markdown_ = true;
    std::optional<double> fontSize_ = 11.0;
    std::optional<double> textMargin_ = 20.0;
    int textPaperIndex_ = 0;
    QString documentTitle_ = QStringLiteral("");
    QString problem_ = QStringLiteral("");
    QString suggestedName_ = QStringLiteral("");
    std::optional<pdfengine::PdfCreateRequest> result_;
    QString resultName_ = QStringLiteral("");

    AsyncCommand* addImagesCommand_ = nullptr;
    Command* removeImageCommand_ = nullptr;
    Command* moveImageUpCommand_ = nullptr;
    Command* moveImageDownCommand_ = nullptr;
    AsyncCommand* openTextFileCommand_ = nullptr;
    Command* createCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
