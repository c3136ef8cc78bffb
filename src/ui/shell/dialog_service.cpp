/*
 * Shows dialogs and hands folders, web addresses and text to the desktop, as coroutines that a
 * caller can await. The confirm, choose and prompt methods fill a Request for RunSmallDialogAsync,
 * which builds a QML window, waits until it hides and returns an Answer for them to translate.
 * File and folder choices go through Pickers, and windows that already exist through
 * ShowModallyAsync. They share Owner, the window a dialog belongs to, and the small dialogs and
 * pickers also share Engine, which is settled on first need and then kept.
 */
#include "ui/shell/dialog_service.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "common/errors.h"
#include "localization/localizer.h"
#include "ui/themes/qml_engine.h"

namespace vantle {

namespace {

QString Text(std::string_view key) {
    return QString::fromStdString(Localizer::Current()->Get(key));
}

QClipboard* Clipboard() {
    // Null when there is no QGuiApplication; the clipboard methods then do nothing or answer
    // nullopt.
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

// Paths reach the launcher only as file URLs of absolute paths, so that no name (a leading "-", spaces, line
// breaks) is ever read as anything else.
QUrl FolderUrl(const QString& folder) {
    return QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
}

}  // namespace

DialogService::DialogService(QWindow* mainWindow, QQmlEngine* engine, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), engine_(engine), launcher_(&QDesktopServices::openUrl) {
    if (!mainWindow) throw ArgumentNullException("mainWindow");
}

DialogService::~DialogService() = default;

QWindow* DialogService::Owner() const {
    // A hidden owner is passed over but not forgotten: once visible again, it is used again.
    if (activeOwner_ && activeOwner_->isVisible()) return activeOwner_;
    return mainWindow_;
}

void DialogService::UseOwner(QWindow* window) {
    // The main window is stored as null because Owner falls back to it anyway.
    activeOwner_ = window == mainWindow_ ? nullptr : window;
}

// Takes the engine given to the constructor, then the one that created the main window, and only
// then makes its own. The result is stored in engine_, so later calls end at the first line.
QQmlEngine& DialogService::Engine() {
    if (engine_) return *engine_;
    if (QQmlEngine* windowEngine = qmlEngine(mainWindow_)) {
        engine_ = windowEngine;
        return *engine_;
    }
    ownEngine_ = std::make_unique<QQmlEngine>();
    PrepareQmlEngine(*ownEngine_);
    engine_ = ownEngine_.get();
    return *engine_;
}

IFilePickers& DialogService::Pickers() {
    // Made at the first file or folder dialog, since building the pickers settles the engine.
    if (!pickers_) pickers_ = std::make_shared<QmlFilePickers>(Engine());
    return *pickers_;
}

// A filter named "Images" with the patterns *.png and *.jpg becomes "Images (*.png *.jpg)". Name
// and patterns go into a single arg call, so a "%2" inside a name is not taken for the second
// placeholder. No filters give an empty list.
QStringList DialogService::NameFilters(const std::optional<QList<FileFilter>>& filters) {
    QStringList result;
    if (!filters) return result;
    for (const FileFilter& filter : *filters)
        result.append(QStringLiteral("%1 (%2)").arg(filter.Name, filter.Patterns.join(QLatin1Char(' '))));
    return result;
}

QCoro::Task<QStringList> DialogService::OpenFilesAsync(QString title, bool allowMultiple,
                                                       std::optional<QList<FileFilter>> filters) {
    // Every object is named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    const QStringList nameFilters = NameFilters(filters);
    auto picking = Pickers().OpenFilesAsync(Owner(), title, allowMultiple, nameFilters);
    const QList<QUrl> urls = co_await picking;
    QStringList paths;
    // URLs that are not local files are dropped, so the result can be shorter than the selection,
    // or empty.
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    co_return paths;
}

QCoro::Task<std::optional<QString>> DialogService::OpenFolderAsync(QString title) {
    auto picking = Pickers().OpenFolderAsync(Owner(), title);
    const QList<QUrl> urls = co_await picking;
    // The test for an empty list has to come first, because first() needs at least one element.
    if (urls.isEmpty() || !urls.first().isLocalFile()) co_return std::nullopt;
    co_return urls.first().toLocalFile();
}

QCoro::Task<std::optional<QString>> DialogService::SaveFileAsync(QString title, QString suggestedName,
                                                                 std::optional<QList<FileFilter>> filters) {
    const QStringList nameFilters = NameFilters(filters);
    auto picking = Pickers().SaveFileAsync(Owner(), title, suggestedName, nameFilters);
    const std::optional<QUrl> url = co_await picking;
    if (!url || !url->isLocalFile()) co_return std::nullopt;
    co_return url->toLocalFile();
}

QCoro::Task<bool> DialogService::ConfirmAsync(QString title, QString message, QString confirmText,
                                              QString cancelText) {
    Request request;
    request.title = title;
    request.message = message;
    request.primaryText = confirmText;
    request.cancelText = cancelText;
    auto dialog = RunSmallDialogAsync(std::move(request));
    const Answer answer = co_await dialog;
    // Any outcome other than Primary counts as a refusal.
    co_return answer.outcome == Outcome::Primary;
}

QCoro::Task<DialogChoice> DialogService::ChooseAsync(QString title, QString message, QString primaryText,
                                                     QString secondaryText, QString cancelText) {
    Request request;
    request.title = title;
    request.message = message;
    request.primaryText = primaryText;
    request.secondaryText = secondaryText;
    request.hasSecondary = true;
    request.cancelText = cancelText;
    auto dialog = RunSmallDialogAsync(std::move(request));
    const Answer answer = co_await dialog;
    switch (answer.outcome) {
        case Outcome::Primary:
            co_return DialogChoice::Primary;
        case Outcome::Secondary:
            co_return DialogChoice::Secondary;
        default:
            co_return DialogChoice::Cancel;
    }
}

QCoro::Task<std::optional<QString>> DialogService::PromptAsync(QString title, QString message,
                                                               QString initialValue) {
    Request request;
    request.title = title;
    request.message = message;
    request.primaryText = Text("common.ok");
    request.cancelText = Text("common.cancel");
    request.hasTextBox = true;
    request.initialValue = initialValue;
    auto dialog = RunSmallDialogAsync(std::move(request));
    const Answer answer = co_await dialog;
    // Confirming an empty text box gives the same nullopt as cancelling, so a caller never
    // receives an empty string from here.
    if (answer.outcome != Outcome::Primary || answer.text.isEmpty()) co_return std::nullopt;
    co_return answer.text;
}

QCoro::Task<std::optional<QString>> DialogService::PromptPasswordAsync(QString title, QString message) {
    Request request;
    request.title = title;
    request.message = message;
    request.primaryText = Text("common.ok");
    request.cancelText = Text("common.cancel");
    request.hasTextBox = true;
    request.masked = true;
    auto dialog = RunSmallDialogAsync(std::move(request));
    const Answer answer = co_await dialog;
    if (answer.outcome != Outcome::Primary) co_return std::nullopt;
    // An empty password is an answer of its own, unlike a cancelled prompt.
    co_return answer.text.isNull() ? QString("") : answer.text;
}

QCoro::Task<DialogService::Answer> DialogService::RunSmallDialogAsync(Request request) {
    QQmlComponent component(&Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/shell/SmallDialog.qml")));
    // The values are set while the object is being created, so the dialog's bindings find them
    // from the start instead of being updated after it is shown.
    const QVariantMap properties{{"title", request.title},
                                 {"message", request.message},
                                 {"primaryText", request.primaryText},
                                 {"secondaryText", request.secondaryText},
                                 {"cancelText", request.cancelText},
                                 {"hasSecondary", request.hasSecondary},
                                 {"hasTextBox", request.hasTextBox},
                                 {"masked", request.masked},
                                 {"initialValue", request.initialValue},
                                 {"mirrored", Localizer::Current()->IsRightToLeft()}};
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // Covers both a component that failed to load, where root is null, and one whose root object
    // is not a window. The exception is rethrown to the caller that awaits the dialog.
    if (!window)
        throw InvalidOperationException("The dialog could not be built: " +
                                        component.errorString().toStdString());

    if (QWindow* owner = Owner()) {
        window->setTransientParent(owner);
        const QRect frame = owner->geometry();
        // Centres the dialog on its owner: with an owner at x 100 that is 800 wide and a dialog
        // 400 wide, x becomes 100 + 400 / 2 = 300.
        window->setPosition(frame.x() + (frame.width() - window->width()) / 2,
                            frame.y() + (frame.height() - window->height()) / 2);
    }
    window->show();
    emit DialogOpened(window);
    // Visibility is tested before each wait, so a dialog already hidden by a DialogOpened handler
    // does not leave the coroutine waiting for a signal that has passed.
    while (window->isVisible()) {
        auto changed = qCoro(window, &QWindow::visibleChanged);
        co_await changed;
    }

    Answer answer;
    // The answer has to be read here, while root still owns the window; both go when the coroutine
    // ends. The integer must be the numeric value of an Outcome, as the cast does not check it.
    answer.outcome = static_cast<Outcome>(window->property("outcome").toInt());
    answer.text = window->property("enteredText").toString();
    co_return answer;
}

QCoro::Task<> DialogService::ShowModallyAsync(QWindow* window) {
    if (QWindow* owner = Owner()) window->setTransientParent(owner);
    // Set before show(), because a change of modality does not take effect on a window that is
    // already visible.
    window->setModality(Qt::WindowModal);
    // The wait ends when the window hides or is destroyed. It must not hang on the window itself: a signal
    // awaited on the window is delivered through the window, and a window deleted while shown never delivers
    // it.
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    // Both connections hold a copy of this lambda and so share one promise. Hiding and destruction
    // may both arrive, and the test lets only the first finish it.
    const auto finish = [closed] {
        if (!closed->future().isFinished()) closed->finish();
    };
    const QMetaObject::Connection hidden = connect(window, &QWindow::visibleChanged, [finish](bool visible) {
        if (!visible) finish();
    });
    const QMetaObject::Connection gone = connect(window, &QObject::destroyed, finish);
    window->show();
    // A window that show() left hidden, or that was hidden again meanwhile, may send no further
    // signal, so the wait is ended here.
    if (!window->isVisible()) finish();
    QFuture<void> done = closed->future();
    co_await done;
    // The handles are used rather than the window, which may be gone by now. For a window that
    // lives on, this keeps handlers from piling up each time it is shown.
    disconnect(hidden);
    disconnect(gone);
}

QCoro::Task<> DialogService::ShowDialogAsync(QWindow* dialog) {
    // ShowModallyAsync uses the pointer without a test of its own. As this is a coroutine, the
    // exception surfaces when the caller awaits the task.
    if (!dialog) throw ArgumentNullException("dialog");
    auto showing = ShowModallyAsync(dialog);
    co_await showing;
}

QCoro::Task<> DialogService::RevealFileInSystemAsync(QString path) {
    // A bare file name has no folder part, and a folder that is gone opens nothing.
    if (!path.contains(QLatin1Char('/'))) co_return;
    // For "/tmp/a.pdf" this is "/tmp": the folder is opened, and the file itself is neither
    // checked nor passed on.
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) co_return;
    launcher_(FolderUrl(folder));
}

QCoro::Task<> DialogService::OpenFolderInSystemAsync(QString path) {
    if (path.isEmpty()) co_return;
    // Creates the folder with any missing parents and also succeeds when it already exists. Unlike
    // RevealFileInSystemAsync, this can therefore open a folder that was not there before.
    if (!QDir().mkpath(path)) co_return;
    launcher_(FolderUrl(path));
}

QCoro::Task<> DialogService::OpenWebAddressAsync(QUrl address) {
    // Only web pages: a launcher handed any other scheme could start a program or open a local file.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"https" && scheme != u"http") || address.host().isEmpty())
        co_return;
    launcher_(address);
}

QCoro::Task<> DialogService::CopyTextAsync(QString text, bool secret) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) co_return;
    auto* data = new QMimeData();
    data->setText(text);
    // The hint has to be added before setMimeData, which takes ownership of data; that is also why
    // nothing here deletes it.
    if (secret) data->setData(PasswordHintType, PasswordHintValue);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

QCoro::Task<std::optional<QString>> DialogService::GetClipboardTextAsync() {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) co_return std::nullopt;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    // Content without text, such as an image alone, gives nullopt rather than an empty string.
    if (!data || !data->hasText()) co_return std::nullopt;
    co_return data->text();
}

QCoro::Task<> DialogService::ClearClipboardAsync() {
    if (QClipboard* clipboard = Clipboard()) clipboard->clear(QClipboard::Clipboard);
    // There is nothing to await here; this statement is what makes the function a coroutine and so
    // lets it return a Task.
    co_return;
}

}  // namespace vantle
