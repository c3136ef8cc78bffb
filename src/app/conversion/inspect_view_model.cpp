/*
 * Turns a finished inspection into texts and lists for the report window and runs the work handed
 * over by the reader. The constructor writes the facts and check rows once; the other texts and
 * lists are built from the constant report_ at each call. The four work commands share the
 * condition that working_ is false, and their work passes through Run, which sets and clears that
 * flag. CheckStructure also goes through Run and then publishes its result in the structure
 * properties. The coroutines touch members after they resume, so the model must outlive any work
 * in flight.
 */
#include "app/conversion/inspect_view_model.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfCheckStatus;
using pdfengine::PdfStructureStatus;

// Stands in for a figure without a value: a size of zero or less, or an empty version.
const QString kDash = QStringLiteral("\u2014");

// The names are the last part of the message text keys, so changing one means changing those keys
// too. A value outside the enum gives "".
const char* StatusName(PdfCheckStatus status) {
    switch (status) {
        case PdfCheckStatus::Pass:
            return "pass";
        case PdfCheckStatus::Warning:
            return "warning";
        case PdfCheckStatus::Fail:
            return "fail";
    }
    return "";
}

// Shared by the three ConvertBack methods; being noreturn, it lets them do without a return
// statement.
[[noreturn]] void OneWay() {
    throw NotSupportedException("The converter only converts one way.");
}

// Leaves number untouched when it returns false. A double of 3.0 gives 3, while 2.5 or a string is
// refused.
bool IsWholeNumber(const QVariant& value, std::int64_t& number) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            number = value.toLongLong();
            return true;
        case QMetaType::Double: {
            // QML hands whole numbers over as doubles at times.
            const double d = value.toDouble();
            // NaN fails the first test because it is unequal to itself, and infinity fails the
            // second. The limit lies below 2^53, so accepted values are exact in a double and the
            // cast to 64 bits cannot overflow.
            if (std::trunc(d) != d || std::abs(d) > 9e15) return false;
            number = static_cast<std::int64_t>(d);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

ReportCheck::ReportCheck(pdfengine::PdfCheck check, QObject* parent) : QObject(parent), check_(std::move(check)) {}

QString ReportCheck::Title() const {
    return Text(QString::fromStdString("pdf.inspect.check." + check_.Id));
}

QString ReportCheck::Message() const {
    // Kept in a named local so that the pointer from c_str() stays valid throughout the Format
    // call.
    const std::string key = "pdf.inspect.check." + check_.Id + "." + StatusName(check_.Status);
    return Format(key.c_str(), QString::fromStdString(check_.Detail));
}

IconGeometry* ReportCheck::Icon() const {
    return FindIcon(IsPass() ? QStringLiteral("Icon.CheckCircle") : QStringLiteral("Icon.AlertCircle"));
}

QString JoinConverter::Convert(const QVariant& value) {
    // A QStringList joins directly; a QVariantList has to be checked item by item below.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
    if (value.typeId() != QMetaType::QVariantList) return QStringLiteral("");
    QStringList texts;
    for (const QVariant& item : value.toList()) {
        // One item that is not a string empties the whole result: "A4" followed by the number 3
        // gives "", not "A4".
        if (item.typeId() != QMetaType::QString) return QStringLiteral("");
        texts.append(item.toString());
    }
    return texts.join(QStringLiteral(", "));
}

QVariant JoinConverter::ConvertBack(const QVariant&) {
    OneWay();
}

QString PagesConverter::Convert(const QVariant& value) {
    std::int64_t pages = 0;
    if (!IsWholeNumber(value, pages)) return QStringLiteral("");
    return Plural("pdf.inspect.onPages", pages);
}

QVariant PagesConverter::ConvertBack(const QVariant&) {
    OneWay();
}

QString EmbeddedConverter::Convert(const QVariant& value) {
    // The type is tested first because toBool() alone would also turn a non-zero number or most
    // strings into true.
    const bool embedded = value.typeId() == QMetaType::Bool && value.toBool();
    return Text(embedded ? "pdf.inspect.embedded" : "pdf.inspect.notEmbedded");
}

QVariant EmbeddedConverter::ConvertBack(const QVariant&) {
    OneWay();
}

InspectViewModel::InspectViewModel(QString fileName, pdfengine::PdfInspection report, Work extractImages,
                                   Work extractAttachments, CheckWork check, Work repair, QObject* parent)
    : DialogViewModel(parent),
      fileName_(std::move(fileName)),
      report_(std::move(report)),
      extractImages_(std::move(extractImages)),
      extractAttachments_(std::move(extractAttachments)),
      check_(std::move(check)),
      repair_(std::move(repair)),
      checks_(this) {
    // The order of these calls is the order of the list in the window. They read report_, since
    // the parameter has already been moved from.
    const auto fact = [this](const char* label, QString value) { facts_.push_back({Text(label), value}); };
    fact("pdf.inspect.pages", FormatCount(report_.Pages));
    fact("pdf.inspect.words", FormatCount(report_.Words));
    fact("pdf.inspect.size", Size(report_.FileSize));
    fact("pdf.inspect.version", report_.Version.empty() ? kDash : QString::fromStdString(report_.Version));
    fact("pdf.inspect.images", FormatCount(report_.Images));
    fact("pdf.inspect.fonts", FormatCount(static_cast<std::int64_t>(report_.Fonts.size())));
    fact("pdf.inspect.annotations", FormatCount(report_.Annotations));
    fact("pdf.inspect.links", FormatCount(report_.Links));
    fact("pdf.inspect.fields", FormatCount(report_.FormFields));
    fact("pdf.inspect.bookmarks", FormatCount(report_.Bookmarks));
    fact("pdf.inspect.signatures", FormatCount(report_.Signatures));
    fact("pdf.inspect.attachments", FormatCount(static_cast<std::int64_t>(report_.Attachments.size())));

    QList<QObject*> rows;
    // Each row keeps its own copy of the check and is deleted with the model, its parent. The loop
    // variable hides the constructor's parameter of the same name.
    for (const pdfengine::PdfCheck& check : report_.Accessibility) rows.append(new ReportCheck(check, this));
    checks_.Reset(rows);
}

QString InspectViewModel::Size(std::int64_t bytes) {
    if (bytes <= 0) return kDash;
    constexpr std::int64_t megabyte = 1024 * 1024;
    // Whole division drops the remainder, so 2,047 bytes count as 1 KB; the minimum lifts 500
    // bytes from 0 to 1.
    if (bytes < megabyte) return Format("pdf.inspect.kb", std::max<std::int64_t>(1, bytes / 1024));
    // Rounded to one decimal with halves to the even digit (the default rounding mode), then written.
    const double megabytes = static_cast<double>(bytes) / 1024 / 1024;
    // 1,835,008 bytes are 1.75 MB: times ten is 17.5, which rounds to the even 18 and is written
    // with 1.8.
    return Format("pdf.inspect.mb", FormatFixed(std::nearbyint(megabytes * 10) / 10, 1));
}

// ReportFact is neither a QObject nor a gadget, so QML cannot read its members; each fact is
// handed over as a map instead.
QVariantList InspectViewModel::FactList() const {
    QVariantList list;
    for (const ReportFact& fact : facts_)
        list.append(QVariantMap{{QStringLiteral("label"), fact.Label}, {QStringLiteral("value"), fact.Value}});
    return list;
}

// Warnings count as not passed: seven passes, two warnings and one failure give 7 and 10.
QString InspectViewModel::ChecksSummary() const {
    const auto passed = std::count_if(report_.Accessibility.begin(), report_.Accessibility.end(),
                                      [](const pdfengine::PdfCheck& c) { return c.Status == PdfCheckStatus::Pass; });
    return Format("pdf.inspect.checks.summary", static_cast<std::int64_t>(passed),
                  static_cast<std::int64_t>(report_.Accessibility.size()));
}

QStringList InspectViewModel::PageSizes() const {
    QStringList sizes;
    for (const std::string& size : report_.PageSizes) sizes.append(QString::fromStdString(size));
    return sizes;
}

QVariantList InspectViewModel::FontList() const {
    QVariantList list;
    for (const pdfengine::PdfFontInfo& font : report_.Fonts) {
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(font.Name)},
                                {QStringLiteral("embedded"), font.Embedded},
                                {QStringLiteral("pages"), font.Pages}});
    }
    return list;
}

// The size is passed as a plain byte count, not as text; qlonglong is one of the integer types
// QVariant handles natively.
QVariantList InspectViewModel::AttachmentList() const {
    QVariantList list;
    for (const pdfengine::PdfAttachmentInfo& attachment : report_.Attachments) {
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(attachment.Name)},
                                {QStringLiteral("size"), static_cast<qlonglong>(attachment.Size)}});
    }
    return list;
}

QString InspectViewModel::Scripts() const {
    if (report_.JavaScripts <= 0) return Text("pdf.inspect.scripts.none");
    return Plural("pdf.inspect.scripts", report_.JavaScripts);
}

QString InspectViewModel::PdfA() const {
    if (report_.PdfAClaim.empty()) return Text("pdf.inspect.pdfa.none");
    return Format("pdf.inspect.pdfa.claim", QString::fromStdString(report_.PdfAClaim));
}

// HasScannedNote rests on this text being empty. With 500 scanned pages out of 800 the note
// carries 500; with 800 out of 800 there is none.
QString InspectViewModel::ScannedNote() const {
    if (report_.ScannedPages >= report_.Pages) return QStringLiteral("");
    return Format("pdf.inspect.partial", report_.ScannedPages);
}

void InspectViewModel::SetStructureText(const QString& value) {
    if (value == structureText_) return;
    structureText_ = value;
    emit structureTextChanged();
    // HasStructure is derived from the text, so it is announced with every change of it, even from
    // one non-empty text to another.
    emit hasStructureChanged();
}

void InspectViewModel::SetStructureSound(bool value) {
    if (value == structureSound_) return;
    structureSound_ = value;
    emit structureSoundChanged();
}

void InspectViewModel::SetCanRepair(bool value) {
    if (value == canRepair_) return;
    canRepair_ = value;
    emit canRepairChanged();
}

void InspectViewModel::SetIsWorking(bool value) {
    if (value == working_) return;
    working_ = value;
    emit isWorkingChanged();
    // The flag is already stored here, because the commands' conditions read it when asked again.
    // Commands that were never requested are still null. The close command is left out, as it does
    // not depend on the flag.
    for (AsyncCommand* command :
         {checkStructureCommand_, repairCommand_, extractImagesCommand_, extractAttachmentsCommand_}) {
        if (command) command->RaiseCanExecuteChanged();
    }
}

// Taking work by value keeps the function in this coroutine's frame until the end; a lambda
// coroutine reads its captures from that object after each resume. Run does not test working_
// itself, so a direct caller must not overlap two runs: whichever ended first would clear the flag
// for both. Empty work just sets and clears it.
QCoro::Task<> InspectViewModel::Run(Work work) {
    SetIsWorking(true);
    try {
        if (work) {
            auto running = work();
            co_await running;
        }
    } catch (...) {
        // Cleared before the exception moves on, otherwise the work commands would stay disabled
        // after a failure.
        SetIsWorking(false);
        throw;
    }
    SetIsWorking(false);
}

QCoro::Task<> InspectViewModel::CheckStructure() {
    std::optional<pdfengine::PdfStructureCheck> result;
    // Writes to result by reference, which is sound because CheckStructure waits for Run and its
    // frame holds result until then. Run takes over the lambda itself.
    Work check = [this, &result]() -> QCoro::Task<> {
        if (!check_) co_return;
        auto checking = check_();
        result = co_await checking;
    };
    auto running = Run(std::move(check));
    co_await running;
    // No check function, or a check that gave nothing, leaves the earlier text and flags as they
    // were. An exception from Run leaves them alone too, since it ends the method before this
    // point.
    if (!result) co_return;
    SetStructureSound(result->Status == PdfStructureStatus::Sound);
    // Reads the field set just above, so the order matters. The text follows last, so that when
    // hasStructure first turns true, both flags already fit the result.
    SetCanRepair(!structureSound_);
    if (result->Status == PdfStructureStatus::Sound) {
        SetStructureText(Text("pdf.inspect.structure.sound"));
        co_return;
    }
    const char* heading = result->Status == PdfStructureStatus::Repairable ? "pdf.inspect.structure.repairable"
                                                                             : "pdf.inspect.structure.damaged";
    QStringList lines{Plural(heading, static_cast<std::int64_t>(result->Problems.size()))};
    // The heading counts all problems but at most five are listed: with eight, it is given 8 and
    // the first five follow.
    for (std::size_t i = 0; i < result->Problems.size() && i < 5; ++i)
        lines.append(QString::fromStdString(result->Problems[i]));
    SetStructureText(lines.join(QLatin1Char('\n')));
}

// Gives the work commands their common condition, so while one runs the others are disabled as
// well. The command is a child of the model, so the captured this stays valid for as long as the
// command exists.
AsyncCommand* InspectViewModel::MakeWork(std::function<QCoro::Task<>()> run) {
    return new AsyncCommand([run = std::move(run)](QVariant) { return run(); },
                            [this](const QVariant&) { return !working_; }, this);
}

AsyncCommand* InspectViewModel::ExtractImagesCommand() {
    // Run receives a copy of the stored function, so the member can serve the next click.
    if (!extractImagesCommand_) extractImagesCommand_ = MakeWork([this] { return Run(extractImages_); });
    return extractImagesCommand_;
}

AsyncCommand* InspectViewModel::ExtractAttachmentsCommand() {
    if (!extractAttachmentsCommand_)
        extractAttachmentsCommand_ = MakeWork([this] { return Run(extractAttachments_); });
    return extractAttachmentsCommand_;
}

AsyncCommand* InspectViewModel::CheckStructureCommand() {
    // Not wrapped in Run like its neighbours, because CheckStructure calls Run itself.
    if (!checkStructureCommand_) checkStructureCommand_ = MakeWork([this] { return CheckStructure(); });
    return checkStructureCommand_;
}

AsyncCommand* InspectViewModel::RepairCommand() {
    if (!repairCommand_) repairCommand_ = MakeWork([this] { return Run(repair_); });
    return repairCommand_;
}

Command* InspectViewModel::CloseCommand() {
    // Made without MakeWork and thus without the working_ condition, so the window can be closed
    // while work is still running.
    if (!closeCommand_) closeCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return closeCommand_;
}

}  // namespace vantle::pdfvantle
