// The compare page's two list types: one row of the page list (a page pair and how it differs) and one
// rectangle drawn over a page picture. Both belong to the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "engine/conversion/pdf_compare.h"

namespace vantle::pdfvantle {

class ComparePageItem final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows come from the compare page.")
    Q_PROPERTY(QString title READ Title NOTIFY textsChanged)
    Q_PROPERTY(QString detail READ Detail NOTIFY textsChanged)
    Q_PROPERTY(bool hasChanges READ HasChanges CONSTANT)
    Q_PROPERTY(QString words READ Words NOTIFY textsChanged)

public:
    // Words of each kind that Words lists.
    static constexpr int MaxWords = 40;

    explicit ComparePageItem(pdfengine::PdfPageDiff diff, QObject* parent = nullptr);

    const pdfengine::PdfPageDiff& Diff() const { return diff_; }
    // The texts are made in the current language each time they are read.
    // "Page 3": the changed document's page number, or the original's when the page left.
    QString Title() const;
    // The first that applies: a missing side, a new size, no differences, else the counts of each kind.
    QString Detail() const;
    bool HasChanges() const { return diff_.HasChanges(); }
    // "− word" for each of the first removed words, then "+ word" for the first added ones, three spaces
    // apart; empty when no word changed.
    QString Words() const;
    // The language changed: the texts read differently now.
    void RaiseTexts() { emit textsChanged(); }

signals:
    void textsChanged();

private:
    pdfengine::PdfPageDiff diff_;
};

// A rectangle over a page picture, in the picture's device-independent pixels: origin at its top-left
// corner, y down, the picture ComparePageViewModel::PictureWidth wide.
class CompareOverlay final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rectangles come from the compare page.")
    Q_PROPERTY(double left READ Left CONSTANT)
    Q_PROPERTY(double top READ Top CONSTANT)
    Q_PROPERTY(double width READ Width CONSTANT)
    Q_PROPERTY(double height READ Height CONSTANT)
    Q_PROPERTY(QString kind READ Kind CONSTANT)
    Q_PROPERTY(bool isRemoved READ IsRemoved CONSTANT)
    Q_PROPERTY(bool isAdded READ IsAdded CONSTANT)
    Q_PROPERTY(bool isVisual READ IsVisual CONSTANT)

public:
    CompareOverlay(double left, double top, double width, double height, QString kind,
                   QObject* parent = nullptr);

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    // "removed", "added" or "visual".
    const QString& Kind() const { return kind_; }
    bool IsRemoved() const { return kind_ == QLatin1String("removed"); }
    bool IsAdded() const { return kind_ == QLatin1String("added"); }
    bool IsVisual() const { return kind_ == QLatin1String("visual"); }

    // Equal when every stored value is.
    bool operator==(const CompareOverlay& other) const {
        return left_ == other.left_ && top_ == other.top_ && width_ == other.width_ &&
               height_ == other.height_ && kind_ == other.kind_;
    }
    // "CompareOverlay { Left = 74.16, … }" with the numbers in the current culture.
    QString ToString() const;

private:
    double left_;
    double top_;
    double width_;
    double height_;
    QString kind_;
};

}  // namespace vantle::pdfvantle
