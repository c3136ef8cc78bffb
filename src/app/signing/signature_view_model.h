// The model of the create-signature dialog: a signature drawn on the pad, a typed name shown in a handwriting
// face, or a picture of a signature, in blue or black ink, and whether it is kept for next time. The reader
// makes it with its dialog service (for the picture picker), shows SignatureDialog and, once the window has
// closed, reads Result (none when cancelled) and Remember. The dialog shows no messages of its own.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/signing/hand_signature.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/dialogs.h"

namespace vantle::pdfvantle {

class SignatureViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The create-signature dialog's model comes from the reader.")
    Q_PROPERTY(int modeIndex READ ModeIndex WRITE SetModeIndex NOTIFY modeIndexChanged)
    Q_PROPERTY(bool isDraw READ IsDraw NOTIFY isDrawChanged)
    Q_PROPERTY(bool isType READ IsType NOTIFY isTypeChanged)
    Q_PROPERTY(bool isImage READ IsImage NOTIFY isImageChanged)
    Q_PROPERTY(QPainterPath ink READ Ink NOTIFY inkChanged)
    Q_PROPERTY(QString typedName READ TypedName WRITE SetTypedName NOTIFY typedNameChanged)
    Q_PROPERTY(QImage picture READ Picture NOTIFY pictureChanged)
    Q_PROPERTY(bool hasPicture READ HasPicture NOTIFY pictureChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(QColor inkBrush READ InkBrush NOTIFY inkBrushChanged)
    Q_PROPERTY(bool remember READ Remember WRITE SetRemember NOTIFY rememberChanged)
    Q_PROPERTY(QString handFamily READ HandFamily CONSTANT)
    Q_PROPERTY(vantle::Command* clearCommand READ ClearCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* choosePictureCommand READ ChoosePictureCommand CONSTANT)
    Q_PROPERTY(vantle::Command* useCommand READ UseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)

public:
    static constexpr double PadWidth = 520;
    static constexpr double PadHeight = 180;
    // The largest picture file taken: 10 MiB (a file of exactly that size is taken).
    static constexpr std::int64_t MaxPictureBytes = 10 * 1024 * 1024;
    // The width pictures are decoded to for display, and the Width of a picture signature.
    static constexpr int PictureWidth = 480;
    static const FileFilter& ImageFilter();

    explicit SignatureViewModel(IDialogService& dialogs, QObject* parent = nullptr);

    int ModeIndex() const { return modeIndex_; }
    void SetModeIndex(int value);
    bool IsDraw() const { return modeIndex_ == 0; }
    bool IsType() const { return modeIndex_ == 1; }
    bool IsImage() const { return modeIndex_ == 2; }

    // The pad's ink, a list of points per stroke in pad units.
    const QList<QList<QPointF>>& Strokes() const { return strokes_; }
    const QPainterPath& Ink() const { return ink_; }
    bool HasInk() const;

    const QString& TypedName() const { return typedName_; }
    void SetTypedName(const QString& value);
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }

    int ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int value);
    std::uint32_t InkColor() const {
        return colorIndex_ == 1 ? HandSignature::Black : HandSignature::DarkBlue;
    }
    QColor InkBrush() const;
    bool Remember() const { return remember_; }
    void SetRemember(bool value);

    // The first installed family of the handwriting list: "Segoe Script", "Ink Free", "Segoe Print", then
    // the faces the engine's "Hand" family stands for, as a placed typed signature gets them.
    static QString HandFamily();

    // Set by Use; none until then, and after a cancel.
    const std::optional<HandSignature>& Result() const { return result_; }

    // The pad's pointer: a press starts a stroke where it is; a move extends the last stroke, held to the
    // pad; a release lets Use re-evaluate.
    Q_INVOKABLE void beginStroke(double x, double y) { BeginStroke(x, y); }
    Q_INVOKABLE void extendStroke(double x, double y) { ExtendStroke(x, y); }
    Q_INVOKABLE void endStroke() { EndStroke(); }
    void BeginStroke(double x, double y);
    void ExtendStroke(double x, double y);
    void EndStroke();
    void Redraw();

    // Takes the picture file unless it is larger than MaxPictureBytes; bytes that do not decode clear the
    // picture. A file that cannot be read fails the task with the reading error.
    QCoro::Task<> LoadPictureAsync(QString path);
    bool CanUse() const;
    // A coordinate rounded to one decimal, halves to even.
    static double RoundToTenth(double value);

    Command* ClearCommand();
    AsyncCommand* ChoosePictureCommand();
    Command* UseCommand();
    Command* CancelCommand();

signals:
    void modeIndexChanged();
    void isDrawChanged();
    void isTypeChanged();
    void isImageChanged();
    void inkChanged();
    void typedNameChanged();
    void pictureChanged();
    void colorIndexChanged();
    void inkBrushChanged();
    void rememberChanged();

private:
    void Clear();
    QCoro::Task<> ChoosePicture();
    void Use();
    void SetPicture(QImage picture, std::optional<std::vector<std::uint8_t>> data);
    void RaiseUse();

    IDialogService& dialogs_;
    int modeIndex_ = 0;
    QList<QList<QPointF>> strokes_;
    QPainterPath ink_;
    QString typedName_ = QStringLiteral("");
    QImage picture_;
    std::optional<std::vector<std::uint8_t>> pictureData_;
    int colorIndex_ = 0;
    bool remember_ = true;
    std::optional<HandSignature> result_;

    Command* clearCommand_ = nullptr;
    AsyncCommand* choosePictureCommand_ = nullptr;
    Command* useCommand_ = nullptr;
    Command* cancelCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
