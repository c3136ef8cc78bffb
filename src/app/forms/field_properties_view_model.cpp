/*
 * Holds what the user enters for one form field and decides whether it may be confirmed. The
 * setters ignore an unchanged value, store a new one and then signal it; SetName and
 * SetOptionsText also make the OK command ask CanOk again, since that answer is computed from
 * NameProblem and Options rather than stored. LoadFrom goes through the same setters. Confirming
 * sets accepted_ and requests the close, and ToSpec builds the engine's record from whatever the
 * members hold when it is called.
 */
#include "app/forms/field_properties_view_model.h"

#include "ui/shell/optional_number.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

// White space of any script removed at both ends.
std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

}  // namespace

FieldPropertiesViewModel::FieldPropertiesViewModel(PdfFieldType type, const QString& name,
                                                   QSet<QString> takenNames, bool isNew, QObject* parent)
    : DialogViewModel(parent),
      type_(type),
      isNew_(isNew),
      takenNames_(std::move(takenNames)),
      startingName_(isNew ? QStringLiteral("") : name) {
    // Runs after startingName_ is fixed, so NameProblem already knows which name is exempt.
    // okCommand_ is still null at this point, which the test in SetName allows for.
    SetName(name);
}

QString FieldPropertiesViewModel::TypeName() const {
    const std::string_view name = pdfengine::FieldTypeName(type_);
    QString member = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    // A type without an engine name uses its enum number, so the text key never ends at the bare
    // prefix.
    if (member.isEmpty()) member = QString::number(static_cast<int>(type_));
    return Text(QStringLiteral("pdf.field.type.") + member);
}

void FieldPropertiesViewModel::SetName(const QString& value) {
    if (value == name_) return;
    name_ = value;
    emit nameChanged();
    // The problem is computed from name_ on each read, so both signals go out on every change of
    // name, even when the answer stays the same.
    emit nameProblemChanged();
    emit hasNameProblemChanged();
    // The command is made on the first call of OkCommand, so there may be nothing to refresh yet.
    if (okCommand_) okCommand_->RaiseCanExecuteChanged();
}

void FieldPropertiesViewModel::SetTooltip(const QString& value) {
    if (value == tooltip_) return;
    tooltip_ = value;
    emit tooltipChanged();
}

void FieldPropertiesViewModel::SetRequired(bool value) {
    if (value == required_) return;
    required_ = value;
    emit requiredChanged();
}

void FieldPropertiesViewModel::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    emit readOnlyChanged();
}

void FieldPropertiesViewModel::SetMultiline(bool value) {
    if (value == multiline_) return;
    multiline_ = value;
    emit multilineChanged();
}

void FieldPropertiesViewModel::SetFontSize(std::optional<double> value) {
    if (SameNumber(value, fontSize_)) return;
    fontSize_ = value;
    // Never reset: on an existing field, going from 0 to 12 and back to 0 makes ToSpec send 0 and
    // no longer -1.
    fontSizeSet_ = true;
    emit fontSizeChanged();
}

QVariant FieldPropertiesViewModel::FontSizeValue() const {
    return ToQmlNumber(fontSize_);
}

void FieldPropertiesViewModel::SetFontSizeValue(const QVariant& value) {
    SetFontSize(FromQmlNumber(value));
}

void FieldPropertiesViewModel::SetOptionsText(const QString& value) {
    if (value == optionsText_) return;
    optionsText_ = value;
    emit optionsTextChanged();
    if (okCommand_) okCommand_->RaiseCanExecuteChanged();
}

void FieldPropertiesViewModel::SetExportValue(const QString& value) {
    if (value == exportValue_) return;
    exportValue_ = value;
    emit exportValueChanged();
}

QStringList FieldPropertiesViewModel::Options() const {
    // For example "Red\r\n\n Blue \nRed" gives Red, Blue, Red.
    QString text = optionsText_;
    text.remove(QLatin1Char('\r'));
    QStringList options;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString choice = line.trimmed();
        if (!choice.isEmpty()) options.append(choice);
    }
    return options;
}

QString FieldPropertiesViewModel::NameProblem() const {
    const QString name = name_.trimmed();
    if (name.isEmpty()) return Text("pdf.field.name.empty");
    // PDF joins the names of nested fields with dots, so a single name cannot contain one.
    if (name.contains(QLatin1Char('.'))) return Text("pdf.field.name.dot");
    // Radio buttons that share a name form one group, and a field may keep its own name.
    if (IsRadio() || name == startingName_) return QStringLiteral("");
    // The comparison is exact but uses the trimmed name: with "Total" taken, " Total " is refused
    // and "total" passes.
    if (takenNames_.contains(name)) return Text("pdf.field.name.taken");
    return QStringLiteral("");
}

void FieldPropertiesViewModel::LoadFrom(const pdfengine::PdfFormField& field) {
    // Using the setters keeps QML bindings current. The font size members are left alone, so
    // ToSpec still sends -1 afterwards.
    SetTooltip(QString::fromStdString(field.Tooltip));
    SetRequired(field.Required);
    SetReadOnly(field.ReadOnly);
    SetMultiline(field.Multiline);
    QStringList options;
    for (const std::string& option : field.Options) options.append(QString::fromStdString(option));
    SetOptionsText(options.join(QLatin1Char('\n')));
    SetExportValue(field.ExportValue.empty() ? QStringLiteral("Yes") : QString::fromStdString(field.ExportValue));
}

pdfengine::PdfFieldSpec FieldPropertiesViewModel::ToSpec(int page, const pdfengine::PdfRect& rect,
                                                         const QString& value) const {
    pdfengine::PdfFieldSpec spec;
    // Trimmed just as NameProblem checks it, so the name sent is the name that was judged. ToSpec
    // itself does not call CanOk.
    spec.Name = Trimmed(name_);
    spec.Type = type_;
    spec.Page = page;
    spec.Rect = rect;
    spec.Tooltip = Trimmed(tooltip_);
    spec.Required = required_;
    spec.ReadOnly = readOnly_;
    spec.Multiline = multiline_;
    if (IsChoice()) {
        std::vector<std::string> options;
        for (const QString& option : Options()) options.push_back(option.toStdString());
        spec.Options = std::move(options);
    }
    spec.Value = value.toStdString();
    // The engine keeps an existing field's size for a negative one; the dialog never showed that size.
    spec.FontSize = !isNew_ && !fontSizeSet_ ? -1.0 : fontSize_.value_or(0.0);
    // The entered value counts for check boxes and radio buttons; other types get the fixed "Yes".
    spec.ExportValue = IsToggle() ? Trimmed(exportValue_) : std::string("Yes");
    return spec;
}

bool FieldPropertiesViewModel::CanOk() const {
    return NameProblem().isEmpty() && (!IsChoice() || !Options().isEmpty());
}

Command* FieldPropertiesViewModel::OkCommand() {
    if (!okCommand_) {
        okCommand_ = new Command(
            [this](const QVariant&) {
                // Asked again at execution, so accepted_ cannot become true while the name or the
                // choices are unusable.
                if (!CanOk()) return;
                // Set before the signal, because a directly connected handler may read Accepted
                // while closing.
                accepted_ = true;
                emit CloseRequested();
            },
            [this](const QVariant&) { return CanOk(); }, this);
    }
    return okCommand_;
}

Command* FieldPropertiesViewModel::CancelCommand() {
    if (!cancelCommand_) cancelCommand_ = new Command([this](const QVariant&) { emit CloseRequested(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
