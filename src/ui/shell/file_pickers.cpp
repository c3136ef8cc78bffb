/*
 * Shows a QML file or folder chooser and turns the user's answer into URLs. Each public operation
 * packs its arguments into a property map and passes it to RunAsync, which builds the chooser,
 * opens it and suspends until it is accepted or rejected. The operation then reads the selection
 * from the returned object; a rejected chooser comes back as null and becomes an empty list or
 * nullopt, while a chooser that cannot be built throws.
 */
#include "ui/shell/file_pickers.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>
#include <memory>

#include "common/errors.h"

namespace vantle {

namespace {

// FileDialog.FileMode
constexpr int OpenFile = 0;
constexpr int OpenFiles = 1;
constexpr int SaveFile = 2;

// Waits for the chooser's answer through its own signals, which only the meta-object knows.
class PickerAnswer : public QObject {
    Q_OBJECT
public:
    bool accepted = false;
public slots:
    void Accept() {
        // Set before the signal, because emitting it resumes the waiting coroutine, which reads
        // this flag.
        accepted = true;
        emit Answered();
    }
    void Reject() { emit Answered(); }
signals:
    void Answered();
};

}  // namespace

QmlFilePickers::QmlFilePickers(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(&engine) {}

QCoro::Task<QObject*> QmlFilePickers::RunAsync(const char* file, QVariantMap properties) {
    if (!engine_) throw InvalidOperationException("The QML engine of the pickers is gone.");
    QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/shell/") + file));
    QObject* picker = component.createWithInitialProperties(properties);
    if (!picker) throw InvalidOperationException(component.errorString().toStdString());
    // Parenting means a chooser still open when this object is destroyed goes with it.
    picker->setParent(this);
    // Lives in the coroutine's frame, so it stays valid as the receiver while the coroutine is
    // suspended.
    PickerAnswer answer;
    connect(picker, SIGNAL(accepted()), &answer, SLOT(Accept()));
    connect(picker, SIGNAL(rejected()), &answer, SLOT(Reject()));
    QMetaObject::invokeMethod(picker, "open");
    emit PickerOpened(picker);
    // Named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto answered = qCoro(&answer, &PickerAnswer::Answered);
    co_await answered;
    // Deletion waits for the event loop, so the caller can still read the selection if it does so
    // right after its co_await, without suspending again first.
    picker->deleteLater();
    co_return answer.accepted ? picker : nullptr;
}

QCoro::Task<QList<QUrl>> QmlFilePickers::OpenFilesAsync(QWindow* owner, QString title, bool allowMultiple,
                                                        QStringList nameFilters) {
    QVariantMap properties{{"title", title},
                           {"fileMode", allowMultiple ? OpenFiles : OpenFile},
                           {"nameFilters", nameFilters},
                           {"parentWindow", QVariant::fromValue(owner)}};
    auto running = RunAsync("FilePicker.qml", std::move(properties));
    QObject* picker = co_await running;
    // Single selection uses the same list property, so one chosen file arrives as a list of one.
    co_return picker ? picker->property("selectedFiles").value<QList<QUrl>>() : QList<QUrl>();
}

QCoro::Task<QList<QUrl>> QmlFilePickers::OpenFolderAsync(QWindow* owner, QString title) {
    QVariantMap properties{{"title", title}, {"parentWindow", QVariant::fromValue(owner)}};
    auto running = RunAsync("FolderPicker.qml", std::move(properties));
    QObject* picker = co_await running;
    if (!picker) co_return QList<QUrl>();
    const QUrl folder = picker->property("selectedFolder").toUrl();
    co_return folder.isEmpty() ? QList<QUrl>() : QList<QUrl>{folder};
}

QCoro::Task<std::optional<QUrl>> QmlFilePickers::SaveFileAsync(QWindow* owner, QString title,
                                                               QString suggestedName,
                                                               QStringList nameFilters) {
    QVariantMap properties{{"title", title},
                           {"fileMode", SaveFile},
                           {"nameFilters", nameFilters},
                           {"parentWindow", QVariant::fromValue(owner)}};
    // The chooser proposes the name in the user's home folder; the user picks the folder.
    if (!suggestedName.isEmpty())
        properties.insert("selectedFile", QUrl::fromLocalFile(QDir::home().filePath(suggestedName)));
    auto running = RunAsync("FilePicker.qml", std::move(properties));
    QObject* picker = co_await running;
    if (!picker) co_return std::nullopt;
    const QUrl file = picker->property("selectedFile").toUrl();
    // An accepted chooser without a file URL counts as no choice, just like a rejected one.
    co_return file.isEmpty() ? std::nullopt : std::optional<QUrl>(file);
}

}  // namespace vantle

#include "file_pickers.moc"
