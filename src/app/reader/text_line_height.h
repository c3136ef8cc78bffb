// Gives every line of a text editor (a TextEdit) one fixed height: the text box being typed on a page shows its
// lines as far apart as they will be once the text is placed, not at the font's own spacing.
//
// New lines take the height from the line they are typed after, so typing never reformats; the lines are set
// again only when the editor gets another text from outside or the height changes (another text size, or the
// page was zoomed). Setting them is no undo step; a new height while typing makes the editor forget its
// earlier undo steps.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class QTextDocument;

namespace vantle::pdfvantle {

class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The editor whose lines are set.
    Q_PROPERTY(QQuickItem* target READ Target WRITE SetTarget NOTIFY targetChanged)
    // The height of one line (DIP); 0 or less leaves the font's spacing.
    Q_PROPERTY(double lineHeight READ LineHeight WRITE SetLineHeight NOTIFY lineHeightChanged)

public:
    explicit TextLineHeight(QObject* parent = nullptr);

    QQuickItem* Target() const { return target_; }
    void SetTarget(QQuickItem* value);
    double LineHeight() const { return lineHeight_; }
    void SetLineHeight(double value);

signals:
    void targetChanged();
    void lineHeightChanged();

private:
    QTextDocument* Document() const;
    // Apply, once the events pending now are done.
    void Schedule();
    // Sets the height on every line that does not have it yet.
    void Apply();

    QPointer<QQuickItem> target_;
    QPointer<QTextDocument> document_;
    double lineHeight_ = 0;
    bool applying_ = false;
    bool scheduled_ = false;
};

}  // namespace vantle::pdfvantle
