// The tab's construction, identity and display texts.
#include "app/reader/pdf_tab_view_model.h"

#include <QFileInfo>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "localization/composite_format.h"
#include "localization/localizer.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

// A composite format filled in the culture that formats the interface's numbers.
template <typename... Args>
QString CultureFormat(std::string_view format, Args... args) {
    const FormatArgument arguments[] = {ToFormatArgument(args)...};
    // The culture is looked up on every call, so a text read after a language change is already
    // formatted the new way.
    return QString::fromStdString(FormatComposite(Localizer::Current()->FormatCulture(), format, arguments));
}

}  // namespace

PdfTabViewModel::PdfTabViewModel(std::shared_ptr<RemotePdfDocument> document, ErrorReporter reportError,
                                 std::optional<QString> filePath, std::shared_ptr<EditHistory> history,
                                 QObject* parent)
    : QObject(parent), document_(std::move(document)), reportError_(std::move(reportError)) {
    // The parameter was moved from in the initializer list, so the check and everything below use
    // document_.
    if (!document_) throw ArgumentNullException("document");
    workingPath_ = QString::fromStdString(document_->Path());
    // The two paths can differ: FileName shows path_, while FileSizeText measures the file at
    // workingPath_.
    path_ = filePath.value_or(workingPath_);
    history_ = history ? std::move(history) : std::make_shared<EditHistory>(document_->Path());
    // Read once: HasForm, InfoMap and SecurityText all answer from this copy, not from the
    // document.
    info_ = document_->Info();

    // The three models are children of the tab, so QObject deletes them with it and the destructor
    // has nothing to release.
    pages_ = new QObjectListModel(this);
    displayedPages_ = new QObjectListModel(this);
    visibleOutline_ = new OutlineTreeModel(this);
    const std::vector<pdfengine::PdfPageSize> sizes = document_->PageSizes();
    QList<QObject*> pages;
    pages.reserve(static_cast<qsizetype>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        pages.append(new PdfPageViewModel(this, static_cast<int>(i), sizes[i]));
    }
    // Both lists start with the same page objects, not copies. This call must leave the local list
    // intact because the next one moves it away.
    pages_->Reset(pages);
    displayedPages_->Reset(std::move(pages));
    // Runs last, when both lists are filled; offsets_ is empty until this first layout.
    Layout();
}

PdfTabViewModel::~PdfTabViewModel() = default;

void PdfTabViewModel::SetIsPinned(bool value) {
    if (isPinned_ == value) return;
    isPinned_ = value;
    // Also the notify signal of isNotPinned, so both properties refresh together.
    emit isPinnedChanged();
}

// IsModified combines this flag with the history index, and Title depends on IsModified, so both
// are announced.
void PdfTabViewModel::SetIsNew(bool value) {
    if (isNew_ == value) return;
    isNew_ = value;
    emit isModifiedChanged();
    emit titleChanged();
}

void PdfTabViewModel::RaiseModified() {
    emit isModifiedChanged();
    emit titleChanged();
}

QString PdfTabViewModel::FileName() const {
    return QFileInfo(path_).fileName();
}

QString PdfTabViewModel::Title() const {
    return IsModified() ? FileName() + QStringLiteral(" \u2022") : FileName();
}

// nearbyint follows the current rounding mode, by default halves to even: a zoom of 0.125 gives
// 12.5 and shows 12%.
QString PdfTabViewModel::ZoomText() const {
    return CultureFormat("{0}%", static_cast<std::int64_t>(std::nearbyint(zoom_ * 100.0)));
}

QString PdfTabViewModel::PageStatus() const {
    return QString::fromStdString(Localizer::Current()->Format("pdf.page.status", currentPage_, PageCount()));
}

QString PdfTabViewModel::FileSizeText() const {
    // The error_code overload reports a missing or unreadable file without throwing, which gives
    // an empty text.
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(workingPath_.toStdString(), error);
    return error ? QString() : FormatFileSize(length);
}

QString PdfTabViewModel::FormatFileSize(std::uint64_t length) {
    constexpr std::uint64_t Mebibyte = 1024 * 1024;
    if (length < Mebibyte) {
        // Integer division drops the remainder: 500 bytes give 0, raised to 1 KB, and 1,048,575
        // bytes give 1023 KB. One byte more switches to 1.0 MB.
        return CultureFormat("{0:N0}", std::max<std::uint64_t>(1, length / 1024)) + QStringLiteral(" KB");
    }
    return CultureFormat("{0:N1}", static_cast<double>(length) / Mebibyte) + QStringLiteral(" MB");
}

QString PdfTabViewModel::SecurityText() const {
    // The print and copy permissions are shown only for an encrypted document.
    if (!info_.IsEncrypted) return Text("pdf.security.none");
    return Text("pdf.security.protected") + QStringLiteral(" \u00B7 ") +
           Text(info_.CanPrint ? "pdf.security.print" : "pdf.security.noPrint") + QStringLiteral(" \u00B7 ") +
           Text(info_.CanCopy ? "pdf.security.copy" : "pdf.security.noCopy");
}

QString PdfTabViewModel::CurrentPageSizeText() const {
    const int index = CurrentIndex();
    if (index < 0) return {};
    const pdfengine::PdfPageSize& size = Page(index)->Size();
    // Halves away from zero, as std::round does.
    const auto whole = [](double value) { return static_cast<std::int64_t>(std::round(value)); };
    // A point is 1/72 inch and an inch 25.4 mm, so 595 × 842 pt reads 210 × 297 mm.
    return CultureFormat("{0} \u00D7 {1} mm ({2} \u00D7 {3} pt)", whole(size.Width * 25.4 / 72.0),
                         whole(size.Height * 25.4 / 72.0), whole(size.Width), whole(size.Height));
}

// The getters build their texts on each read, so emitting the signals is enough to make bindings
// fetch them again.
void PdfTabViewModel::RaiseTexts() {
    emit pageStatusChanged();
    emit zoomTextChanged();
    emit fileSizeTextChanged();
    emit securityTextChanged();
    emit currentPageSizeTextChanged();
    emit searchSummaryChanged();
    for (int i = 0; i < PageCount(); ++i) Page(i)->RaiseAutomationName();
}

// The keys are the names that bindings to info look up. A field without a value stays in the map
// as an empty string.
QVariantMap PdfTabViewModel::InfoMap() const {
    auto text = [](const std::string& value) { return QString::fromStdString(value); };
    return {{QStringLiteral("title"), text(info_.Title)},
            {QStringLiteral("author"), text(info_.Author)},
            {QStringLiteral("subject"), text(info_.Subject)},
            {QStringLiteral("keywords"), text(info_.Keywords)},
            {QStringLiteral("creator"), text(info_.Creator)},
            {QStringLiteral("producer"), text(info_.Producer)},
            {QStringLiteral("creationDate"), text(info_.CreationDate)},
            {QStringLiteral("modificationDate"), text(info_.ModificationDate)},
            {QStringLiteral("version"), text(info_.Version)}};
}

}  // namespace vantle::pdfvantle
