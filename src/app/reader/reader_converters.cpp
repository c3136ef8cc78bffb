/*
 * Turns view-model values into the tool, wrapping and password-mask values that controls bind to,
 * with the same converter objects serving C++ and QML. Each object is built on first use, kept in
 * a function-local static and not deleted; the create functions hand it to the QML engine after
 * marking it as owned by C++. Variants are checked for their exact type before they are used. Only
 * the tool converter also works backwards; the other two throw.
 */
#include "app/reader/reader_converters.h"

#include <QMetaEnum>
#include <QQmlEngine>
#include <QTextOption>
#include <limits>

#include "common/errors.h"

namespace vantle::pdfvantle {

namespace {

// Only a real bool counts. QVariant::toBool alone would also accept the number 1 or the text
// "true".
bool IsTrue(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

template <typename Converter>
Converter* Shared(Converter& converter) {
    // Without this mark the QML engine could take ownership of the static object and delete it
    // while C++ still refers to it.
    QQmlEngine::setObjectOwnership(&converter, QQmlEngine::CppOwnership);
    return &converter;
}

}  // namespace

// Accepts a tool's number or its name. A number may have spaces around it, but a name must match
// exactly, including case. A number that belongs to no tool gives nullopt and is not tried as a
// name.
std::optional<MarkTool> ParseMarkTool(const QString& text) {
    const QMetaEnum members = QMetaEnum::fromType<MarkTool>();
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber);
    if (isNumber) {
        if (members.valueToKey(number) == nullptr) return std::nullopt;
        return static_cast<MarkTool>(number);
    }
    bool named = false;
    const int value = members.keyToValue(text.toLatin1().constData(), &named);
    if (!named) return std::nullopt;
    return static_cast<MarkTool>(value);
}

// ---- ToolConverter ----

ToolConverter& ToolConverter::Instance() {
    static ToolConverter* instance = new ToolConverter();
    return *instance;
}

ToolConverter* ToolConverter::create(QQmlEngine*, QJSEngine*) {
    return Shared(Instance());
}

bool ToolConverter::Convert(const QVariant& value, const QVariant& parameter) const {
    if (value.metaType() != QMetaType::fromType<MarkTool>()) return false;
    if (parameter.metaType() != QMetaType::fromType<QString>()) return false;
    const std::optional<MarkTool> named = ParseMarkTool(parameter.toString());
    return named && *named == value.value<MarkTool>();
}

MarkTool ToolConverter::ConvertBack(const QVariant& value, const QVariant& parameter) const {
    if (!IsTrue(value) || parameter.metaType() != QMetaType::fromType<QString>()) return MarkTool::Select;
    return ParseMarkTool(parameter.toString()).value_or(MarkTool::Select);
}

// ---- WrapConverter ----

WrapConverter& WrapConverter::Instance() {
    static WrapConverter* instance = new WrapConverter(false);
    return *instance;
}

WrapConverter& WrapConverter::Width() {
    static WrapConverter* instance = new WrapConverter(true);
    return *instance;
}

WrapConverter* WrapConverter::create(QQmlEngine*, QJSEngine*) {
    // Called for its effect only: QML reaches this second instance through the width property, so
    // it needs the ownership mark as well.
    Shared(Width());
    return Shared(Instance());
}

QVariant WrapConverter::Convert(const QVariant& value) const {
    // Both results are doubles, so the bound property gets the same type whichever way the flag
    // stands.
    if (width_) return IsTrue(value) ? WrappedWidth : std::numeric_limits<double>::infinity();
    return static_cast<int>(IsTrue(value) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
}

QVariant WrapConverter::ConvertBack(const QVariant&) const {
    throw NotSupportedException("The wrap converter converts one way only.");
}

// ---- PasswordConverter ----

PasswordConverter& PasswordConverter::Instance() {
    static PasswordConverter* instance = new PasswordConverter();
    return *instance;
}

PasswordConverter* PasswordConverter::create(QQmlEngine*, QJSEngine*) {
    return Shared(Instance());
}

QVariant PasswordConverter::Convert(const QVariant& value) const {
    if (IsTrue(value)) return QString(QChar(0x2022));
    return {};
}

QVariant PasswordConverter::ConvertBack(const QVariant&) const {
    throw NotSupportedException("The password converter converts one way only.");
}

}  // namespace vantle::pdfvantle
