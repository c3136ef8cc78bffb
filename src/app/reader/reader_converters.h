// Small value converters of the reader's layout and item templates: they turn a view-model value into what a
// control property needs. Each has shared, stateless instances (QML reaches them as singletons), never fails
// in the forward direction, and gives a value of an unexpected type the answer it gives every other case.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>

#include "app/reader/mark_tool.h"

class QQmlEngine;
class QJSEngine;

namespace vantle::pdfvantle {

// A tool to a checked state against the tool a toggle names (its parameter), and back.
class ToolConverter final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ToolConverter& Instance();
    static ToolConverter* create(QQmlEngine*, QJSEngine*);

    // True when the value is a MarkTool and the parameter is a text naming the same tool.
    bool Convert(const QVariant& value, const QVariant& parameter) const;
    // The named tool when the value is true and the parameter names one; Select otherwise, so that unchecking
    // a tool's toggle selects the neutral tool.
    MarkTool ConvertBack(const QVariant& value, const QVariant& parameter) const;

    Q_INVOKABLE bool convert(const QVariant& value, const QVariant& parameter) const {
        return Convert(value, parameter);
    }

private:
    ToolConverter() = default;
};

// A flag to a text wrapping mode (wrap at the available width, or not at all); in width mode to a largest
// width (240 DIP, or no limit).
class WrapConverter final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vantle::pdfvantle::WrapConverter* width READ WidthInstance CONSTANT)

public:
    static constexpr double WrappedWidth = 240.0;

    static WrapConverter& Instance();
    static WrapConverter& Width();
    static WrapConverter* create(QQmlEngine*, QJSEngine*);

    // A QTextOption::WrapMode as QML's Text.wrapMode takes it, or a width in DIP (infinity for no limit).
    QVariant Convert(const QVariant& value) const;
    // NotSupportedException.
    [[noreturn]] QVariant ConvertBack(const QVariant& value) const;

    Q_INVOKABLE QVariant convert(const QVariant& value) const { return Convert(value); }
    WrapConverter* WidthInstance() const { return &Width(); }

private:
    explicit WrapConverter(bool width) : width_(width) {}
    const bool width_;
};

// A flag to the mask character of a password field: a bullet, or none (the text shows as it is).
class PasswordConverter final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PasswordConverter& Instance();
    static PasswordConverter* create(QQmlEngine*, QJSEngine*);

    // U+2022 for true; an empty variant otherwise.
    QVariant Convert(const QVariant& value) const;
    // NotSupportedException.
    [[noreturn]] QVariant ConvertBack(const QVariant& value) const;

    Q_INVOKABLE QVariant convert(const QVariant& value) const { return Convert(value); }

private:
    PasswordConverter() = default;
};

}  // namespace vantle::pdfvantle
