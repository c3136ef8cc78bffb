// The model of the print dialog: the printers, one driver settings block for the chosen printer with the
// dialog's choices written into it on every change, the sheet the driver reports for it, and a preview of
// one printed sheet at a time, placed exactly as printing places it (PrintLayout). Print hands its caller a
// PrintJob. It reaches printers only through an IPrinterBackend and pages only through the render function,
// so it runs anywhere; only a Windows build has a back end to show it with (Linux builds never open it).
//
// Work overlaps without locks. Back-end calls run on the pool and hand back plain values; everything else
// belongs to the UI thread. Refreshes (settings written into the block, the sheet read back) and preview
// renders each take a number from their own counter before they await and look at it afterwards: a refresh
// is dropped only when a newer refresh has started, a preview bitmap when newer preview work has (a render,
// or a refresh, which ends in one). So paging through the preview never drops a refresh's block.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/printing/print_job.h"
#include "app/printing/printer_backend.h"
#include "engine/pdf_page_size.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/localizer_subscription.h"

namespace vantle::pdfvantle {

class PrintDialogViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The print dialog's model comes from its caller.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QStringList printers READ Printers NOTIFY printersChanged)
    Q_PROPERTY(QString selectedPrinter READ SelectedPrinterName WRITE SetSelectedPrinterName NOTIFY
                   selectedPrinterChanged)
    Q_PROPERTY(QVariant copies READ CopiesValue WRITE SetCopiesValue NOTIFY copiesChanged)
    Q_PROPERTY(bool collate READ Collate WRITE SetCollate NOTIFY collateChanged)
    Q_PROPERTY(int pagesIndex READ PagesIndex WRITE SetPagesIndex NOTIFY pagesIndexChanged)
    Q_PROPERTY(bool isRange READ IsRange NOTIFY isRangeChanged)
    Q_PROPERTY(QString rangeText READ RangeText WRITE SetRangeText NOTIFY rangeTextChanged)
    Q_PROPERTY(
        int orientationIndex READ OrientationIndex WRITE SetOrientationIndex NOTIFY orientationIndexChanged)
    Q_PROPERTY(int scaleIndex READ ScaleIndex WRITE SetScaleIndex NOTIFY scaleIndexChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(int duplexIndex READ DuplexIndex WRITE SetDuplexIndex NOTIFY duplexIndexChanged)
    Q_PROPERTY(
        int previewPosition READ PreviewPosition WRITE SetPreviewPosition NOTIFY previewPositionChanged)
    Q_PROPERTY(QImage previewImage READ PreviewImage NOTIFY previewImageChanged)
    Q_PROPERTY(double sheetWidth READ SheetWidth NOTIFY sheetWidthChanged)
    Q_PROPERTY(double sheetHeight READ SheetHeight NOTIFY sheetHeightChanged)
    Q_PROPERTY(QRectF printableArea READ PrintableArea NOTIFY printableAreaChanged)
    Q_PROPERTY(double imageLeft READ ImageLeft NOTIFY imageLeftChanged)
    Q_PROPERTY(double imageTop READ ImageTop NOTIFY imageTopChanged)
    Q_PROPERTY(double imageWidth READ ImageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(double imageHeight READ ImageHeight NOTIFY imageHeightChanged)
    Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY hasProblemChanged)
    Q_PROPERTY(QString summaryText READ SummaryText NOTIFY summaryTextChanged)
    Q_PROPERTY(QString previewText READ PreviewText NOTIFY previewTextChanged)
    Q_PROPERTY(vantle::Command* previousPageCommand READ PreviousPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* nextPageCommand READ NextPageCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* printerPropertiesCommand READ PrinterPropertiesCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* printCommand READ PrintCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    // The preview box, in device-independent pixels.
    static constexpr double PreviewWidth = 400.0;
    static constexpr double PreviewHeight = 520.0;

    // Renders a page (0-based) as BGRA rows filling exactly width × height pixels, turned clockwise by the
    // quarter turns; fails with PdfException or PdfWorkerException as the worker does.
    using RenderFunction = std::function<QCoro::Task<std::vector<std::uint8_t>>(
        std::int32_t page, std::int32_t width, std::int32_t height, std::int32_t quarterTurns,
        std::stop_token stop)>;
    // The dialog window's native handle, 0 when it has none.
    using OwnerHandleFunction = std::function<std::intptr_t()>;

    // The sizes are the document's displayed page sizes in points, one per page. The current page counts
    // from 1; it is kept within 1 and the page count. Nothing runs until LoadAsync.
    PrintDialogViewModel(std::shared_ptr<IPrinterBackend> backend, QString title,
                         std::vector<pdfengine::PdfPageSize> sizes, std::int32_t currentPage,
                         RenderFunction render, QObject* parent = nullptr);
    ~PrintDialogViewModel() override;

    const QString& Title() const { return title_; }
    const QStringList& Printers() const { return printers_; }
    const std::optional<QString>& SelectedPrinter() const { return selectedPrinter_; }
    void SetSelectedPrinter(std::optional<QString> value);
    // The selected printer for QML: "" for none (the system lists no printer without a name).
    QString SelectedPrinterName() const { return selectedPrinter_.value_or(QString()); }
    void SetSelectedPrinterName(const QString& value);
    const std::optional<double>& Copies() const { return copies_; }
    void SetCopies(std::optional<double> value);
    QVariant CopiesValue() const;
    void SetCopiesValue(const QVariant& value);
    // The copies printed: none counts as 1, the value is kept within 1..999 and its fraction dropped.
    std::int32_t CopyCount() const;
    bool Collate() const { return collate_; }
    void SetCollate(bool value);
    int PagesIndex() const { return pagesIndex_; }
    void SetPagesIndex(int value);
    bool IsRange() const { return pagesIndex_ == 2; }
    const QString& RangeText() const { return rangeText_; }
    void SetRangeText(const QString& value);
    int OrientationIndex() const { return orientationIndex_; }
    void SetOrientationIndex(int value);
    int ScaleIndex() const { return scaleIndex_; }
    void SetScaleIndex(int value);
    int ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int value);
    int DuplexIndex() const { return duplexIndex_; }
    void SetDuplexIndex(int value);
    int PreviewPosition() const { return previewPosition_; }
    void SetPreviewPosition(int value);

    const QImage& PreviewImage() const { return previewImage_; }
    double SheetWidth() const { return sheetWidth_; }
    double SheetHeight() const { return sheetHeight_; }
    const QRectF& PrintableArea() const { return printableArea_; }
    double ImageLeft() const { return imageLeft_; }
    double ImageTop() const { return imageTop_; }
    double ImageWidth() const { return imageWidth_; }
    double ImageHeight() const { return imageHeight_; }
    bool IsLoading() const { return isLoading_; }
    const QString& Problem() const { return problem_; }
    bool HasProblem() const { return !problem_.isEmpty(); }

    // The pages to print, 0-based: every page, the current page, or the range (sorted, each once; none when
    // the range does not parse).
    std::vector<std::int32_t> Pages() const;
    PrintOrientation Orientation() const;
    PrintDuplex Duplex() const;
    PrintScale Scale() const { return scaleIndex_ == 1 ? PrintScale::ActualSize : PrintScale::Fit; }
    QString SummaryText() const;
    QString PreviewText() const;

    // The job, once Print has run; none after Cancel or any other close.
    const std::optional<PrintJob>& Result() const { return result_; }
    void SetOwnerHandle(OwnerHandleFunction owner) { ownerHandle_ = std::move(owner); }
    // Completes once no load, refresh or preview runs any more (at once when none does).
    QCoro::Task<> Settled();

    // Lists the printers, selects the default one and loads its settings, sheet and preview. The window
    // starts it when it opens.
    QCoro::Task<> LoadAsync();
    // Drops the preview bitmap. The window calls it once it has closed; no later work shows a preview again.
    void Release();
    void OnClosed() override;

    // A copy of BGRA pixels in grey: each whole pixel's blue, green and red become (29 B + 150 G + 77 R) >>
    // 8; alpha and a trailing partial pixel stay as they are.
    static std::vector<std::uint8_t> Grayscale(const std::vector<std::uint8_t>& bgra);

    Command* PreviousPageCommand();
    Command* NextPageCommand();
    AsyncCommand* PrinterPropertiesCommand();
    AsyncCommand* PrintCommand();
    Command* CancelCommand();
    bool CanPrint() const;

signals:
    void printersChanged();
    void selectedPrinterChanged();
    void copiesChanged();
    void collateChanged();
    void pagesIndexChanged();
    void isRangeChanged();
    void rangeTextChanged();
    void orientationIndexChanged();
    void scaleIndexChanged();
    void colorIndexChanged();
    void duplexIndexChanged();
    void previewPositionChanged();
    void previewImageChanged();
    void sheetWidthChanged();
    void sheetHeightChanged();
    void printableAreaChanged();
    void imageLeftChanged();
    void imageTopChanged();
    void imageWidthChanged();
    void imageHeightChanged();
    void isLoadingChanged();
    void problemChanged();
    void hasProblemChanged();
    void summaryTextChanged();
    void previewTextChanged();

private:
    using Block = std::vector<std::uint8_t>;

    void Changed(bool previewOnly, bool resetPosition);
    void Track(QCoro::Task<> work);
    QCoro::Task<> RunTracked(QCoro::Task<> work, std::uint64_t id);
    bool WorkRuns() const;
    QCoro::Task<> LoadPrinterAsync(std::optional<QString> printer);
    QCoro::Task<> RefreshAsync();
    QCoro::Task<> RenderPreviewAsync();
    QCoro::Task<> PrinterProperties();
    QCoro::Task<> Print();
    void Cancel();
    void ClearPreview();
    void SetPreview(QImage image);
    void SetIsLoading(bool value);
    // The problem as a key formatted with the argument (its text follows the interface language), or as a
    // text of its own (a failure's message; empty for none).
    void SetProblemKey(const char* key, const QString& argument);
    void SetProblemText(const QString& text);
    void ShowProblem(const QString& text);
    void SetDouble(double& field, double value, void (PrintDialogViewModel::*changed)());
    void EndLoadingUnlessBusy();
    void RaiseTexts();

    const std::shared_ptr<IPrinterBackend> backend_;
    const QString title_;
    const std::vector<pdfengine::PdfPageSize> sizes_;
    const std::int32_t currentPage_;
    const RenderFunction render_;
    OwnerHandleFunction ownerHandle_;

    std::shared_ptr<const Block> devMode_;
    std::optional<PaperGeometry> paper_;
    std::uint64_t refreshGeneration_ = 0;
    std::uint64_t previewGeneration_ = 0;
    std::uint64_t loadGeneration_ = 0;
    int refreshesInFlight_ = 0;
    bool loading_ = false;
    bool closed_ = false;
    std::uint64_t workCounter_ = 0;
    std::vector<std::uint64_t> runningWork_;
    // The coroutines waiting in Settled.
    std::vector<std::coroutine_handle<>> settledWaiters_;

    QStringList printers_;
    std::optional<QString> selectedPrinter_;
    std::optional<double> copies_ = 1.0;
    bool collate_ = true;
    int pagesIndex_ = 0;
    QString rangeText_ = QStringLiteral("");
    int orientationIndex_ = 0;
    int scaleIndex_ = 0;
    int colorIndex_ = 0;
    int duplexIndex_ = 0;
    int previewPosition_ = 0;
    QImage previewImage_;
    double sheetWidth_ = PreviewWidth;
    double sheetHeight_ = PreviewHeight;
    QRectF printableArea_;
    double imageLeft_ = 0;
    double imageTop_ = 0;
    double imageWidth_ = 0;
    double imageHeight_ = 0;
    bool isLoading_ = false;
    QString problem_ = QStringLiteral("");
    QByteArray problemKey_;
    QString problemArgument_;
    std::optional<PrintJob> result_;

    Command* previousPageCommand_ = nullptr;
    Command* nextPageCommand_ = nullptr;
    AsyncCommand* printerPropertiesCommand_ = nullptr;
    AsyncCommand* printCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
    LocalizerSubscription subscription_;
};

}  // namespace vantle::pdfvantle
