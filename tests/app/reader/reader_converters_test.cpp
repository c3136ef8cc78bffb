// The reader's binding converters: tool toggles against the tool a toggle names, text wrapping and widths, and
// the password mask; the one-way ones refuse to convert back.
#include "app/reader/reader_converters.h"

#include <gtest/gtest.h>

#include <QTextOption>
#include <cmath>

#include "common/errors.h"

namespace vantle::pdfvantle {
namespace {

// Keeps the enum's own type inside the QVariant, so the cases can tell a real tool from a plain
// number such as QVariant(6).
QVariant Tool(MarkTool tool) {
    return QVariant::fromValue(tool);
}

TEST(ReaderConverters, ToolConverterComparesTheToolWithTheNamedOne) {
    const ToolConverter& converter = ToolConverter::Instance();
    struct Case {
        QVariant value;
        QVariant parameter;
        bool expected;
    };
    // Pen has the number 6, so the parameter "6" matches it, while the plain integer 6 as the
    // value does not match "Pen". An unknown name or number must give false even for Select; it
    // must not fall back to Select as ConvertBack does.
    const Case cases[] = {
        {Tool(MarkTool::Pen), QStringLiteral("Pen"), true},
        {Tool(MarkTool::Pen), QStringLiteral("pen"), false},  // letter case counts
        {Tool(MarkTool::Pen), QStringLiteral("6"), true},     // the member's number
        {Tool(MarkTool::Pen), QVariant(), false},
        {Tool(MarkTool::Pen), QStringLiteral("Arrow"), false},
        {Tool(MarkTool::Link), QStringLiteral("19"), true},
        {Tool(MarkTool::Select), QStringLiteral("20"), false},  // no tool has the number
        {Tool(MarkTool::Select), QStringLiteral("-1"), false},
        {Tool(MarkTool::Select), QStringLiteral("Nothing"), false},
        {QVariant(6), QStringLiteral("Pen"), false},  // a value that is no tool
        {QVariant(QStringLiteral("Pen")), QStringLiteral("Pen"), false},
        {QVariant(), QStringLiteral("Select"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(converter.Convert(c.value, c.parameter), c.expected)
            << c.value.toString().toStdString() << " against " << c.parameter.toString().toStdString();
    }
}

// Only a checked toggle with a known name or number gives that tool; Arrow is also reached as
// "10". Unchecked, unknown, missing and invalid input all end at Select, so the result is a usable
// tool in each of these cases.
TEST(ReaderConverters, ToolConverterConvertsACheckedToggleBackToItsTool) {
    const ToolConverter& converter = ToolConverter::Instance();
    EXPECT_EQ(converter.ConvertBack(true, QStringLiteral("Arrow")), MarkTool::Arrow);
    EXPECT_EQ(converter.ConvertBack(true, QStringLiteral("10")), MarkTool::Arrow);
    EXPECT_EQ(converter.ConvertBack(false, QStringLiteral("Arrow")), MarkTool::Select);
    EXPECT_EQ(converter.ConvertBack(true, QStringLiteral("NoSuchTool")), MarkTool::Select);
    EXPECT_EQ(converter.ConvertBack(true, QVariant()), MarkTool::Select);
    EXPECT_EQ(converter.ConvertBack(QVariant(), QStringLiteral("Arrow")), MarkTool::Select);
}

TEST(ReaderConverters, WrapAndPasswordConvertersConvertOneWay) {
    const int wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    const int noWrap = QTextOption::NoWrap;
    EXPECT_EQ(WrapConverter::Instance().Convert(true).toInt(), wrap);
    EXPECT_EQ(WrapConverter::Instance().Convert(false).toInt(), noWrap);
    // QVariant would turn the string "true" into a true bool, so this holds only if the converter
    // looks at the type before the value.
    EXPECT_EQ(WrapConverter::Instance().Convert(QStringLiteral("true")).toInt(), noWrap);  // not a flag
    EXPECT_EQ(WrapConverter::Width().Convert(true).toDouble(), 240.0);
    // Without wrapping the width has no limit, which is expressed as infinity rather than zero; an
    // invalid value counts as not wrapping.
    EXPECT_TRUE(std::isinf(WrapConverter::Width().Convert(false).toDouble()));
    EXPECT_TRUE(std::isinf(WrapConverter::Width().Convert(QVariant()).toDouble()));
    EXPECT_EQ(PasswordConverter::Instance().Convert(true).toString(), QString(QChar(0x2022)));
    EXPECT_FALSE(PasswordConverter::Instance().Convert(false).isValid());  // the text shows as it is
    EXPECT_FALSE(PasswordConverter::Instance().Convert(1).isValid());
    // The arguments are results that Convert itself gives, so the exception is about the direction
    // and not about a bad value.
    EXPECT_THROW(WrapConverter::Instance().ConvertBack(wrap), NotSupportedException);
    EXPECT_THROW(WrapConverter::Width().ConvertBack(240.0), NotSupportedException);
    EXPECT_THROW(PasswordConverter::Instance().ConvertBack(QString(QChar(0x2022))), NotSupportedException);
}

}  // namespace
}  // namespace vantle::pdfvantle
