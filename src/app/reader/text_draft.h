// A text box or note being typed on a page: where its editor sits, how the editor looks, and the mark it
// becomes. Positions are kept in page points measured in the view's orientation, so the editor stays over
// the same words when the zoom changes (the tab's layout keeps `Scale` current); every value the editor reads
// is in view units.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/reader/text_style.h"
#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {

class PdfPageViewModel;

class TextDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Drafts come from their reader.")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool isNote READ IsNote CONSTANT)
    Q_PROPERTY(bool isTextBox READ IsTextBox CONSTANT)
    // Whether an existing mark is being edited.
    Q_PROPERTY(bool editing READ IsEditing CONSTANT)
    Q_PROPERTY(double scale READ Scale NOTIFY scaleChanged)
    Q_PROPERTY(double left READ Left NOTIFY scaleChanged)
    Q_PROPERTY(double top READ Top NOTIFY scaleChanged)
    Q_PROPERTY(double toolbarTop READ ToolbarTop NOTIFY scaleChanged)
    Q_PROPERTY(double minWidthDip READ MinWidthDip CONSTANT)
    Q_PROPERTY(double minHeightDip READ MinHeightDip CONSTANT)
    Q_PROPERTY(double editorMaxWidth READ EditorMaxWidth NOTIFY scaleChanged)
    Q_PROPERTY(double editorMinWidth READ EditorMinWidth NOTIFY scaleChanged)
    Q_PROPERTY(bool wraps READ Wraps CONSTANT)
    Q_PROPERTY(double fontSizeDip READ FontSizeDip NOTIFY lookChanged)
    Q_PROPERTY(double lineHeightDip READ LineHeightDip NOTIFY lookChanged)
    // Empty for a note: the editor then shows the interface's own font.
    Q_PROPERTY(QString fontFamily READ FontFamily NOTIFY lookChanged)
    Q_PROPERTY(int fontWeight READ FontWeight NOTIFY lookChanged)
    // QFont::Style: 0 normal, 1 italic.
    Q_PROPERTY(int fontStyle READ FontStyle NOTIFY lookChanged)
    Q_PROPERTY(QColor foreground READ Foreground NOTIFY lookChanged)

public:
    // The toolbar's distance above the editor, in view units.
    static constexpr double ToolbarGap = 46;

    // The draft follows the style (shared with the reader, not copied) from now on. editing: the mark being
    // edited, null for a new one.
    TextDraft(PdfPageViewModel* page, TextStyle* style, double x, double y, double scale, bool isNote,
              std::shared_ptr<const pdfengine::PdfMark> editing = nullptr, QObject* parent = nullptr);

    PdfPageViewModel* Page() const;
    TextStyle* Style() const { return style_; }
    const std::shared_ptr<const pdfengine::PdfMark>& Editing() const { return editing_; }
    bool IsEditing() const { return editing_ != nullptr; }
    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    double X() const { return x_; }
    double Y() const { return y_; }
    double MinWidthDip() const { return minWidthDip_; }
    double MinHeightDip() const { return minHeightDip_; }
    void SetMinSize(double width, double height);
    double Scale() const { return scale_; }
    void SetScale(double value);
    bool IsNote() const { return isNote_; }
    bool IsTextBox() const { return !isNote_; }

    double Left() const { return x_ * scale_; }
    double Top() const { return y_ * scale_; }
    double ToolbarTop() const;
    double FontSizeDip() const;
    double LineHeightDip() const;
    QString FontFamily() const;
    int FontWeight() const;
    int FontStyle() const;
    QColor Foreground() const;
    bool Wraps() const;
    // Infinite when the editor may grow without bound.
    double EditorMaxWidth() const;
    double EditorMinWidth() const;

    // The mark the draft stands for, anchored at the editor's top-left corner on the page; an edited mark
    // keeps everything the draft does not set. noteColor: the colour of a new note.
    pdfengine::PdfMark ToMark(std::uint32_t noteColor) const;
    // The typed text as a mark stores it: LF line ends, no trailing line ends.
    static std::string MarkText(const QString& typed);

signals:
    void textChanged();
    void scaleChanged();
    // The style changed something the editor shows.
    void lookChanged();

private:
    QPointer<PdfPageViewModel> page_;
    QPointer<TextStyle> style_;
    std::shared_ptr<const pdfengine::PdfMark> editing_;
    QString text_;
    double x_;
    double y_;
    double minWidthDip_ = 0;
    double minHeightDip_ = 0;
    double scale_;
    bool isNote_;
};

}  // namespace vantle::pdfvantle
