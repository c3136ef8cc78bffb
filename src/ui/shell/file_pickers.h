// The platform's file and folder choosers, behind a seam that tests replace. Answers are the URLs the chooser
// gave; the dialog service keeps only local files.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QQmlEngine;
class QWindow;

namespace vantle {

class IFilePickers {
public:
    virtual ~IFilePickers() = default;
    // nameFilters: "Name (*.a *.b)" entries; empty shows all files.
    virtual QCoro::Task<QList<QUrl>> OpenFilesAsync(QWindow* owner, QString title, bool allowMultiple,
                                                    QStringList nameFilters) = 0;
    virtual QCoro::Task<QList<QUrl>> OpenFolderAsync(QWindow* owner, QString title) = 0;
    // The overwrite prompt is on.
    virtual QCoro::Task<std::optional<QUrl>> SaveFileAsync(QWindow* owner, QString title,
                                                           QString suggestedName,
                                                           QStringList nameFilters) = 0;
};

// QtQuick.Dialogs' FileDialog and FolderDialog, which use the desktop's native choosers where they exist.
class QmlFilePickers final : public QObject, public IFilePickers {
    Q_OBJECT

public:
    explicit QmlFilePickers(QQmlEngine& engine, QObject* parent = nullptr);

    QCoro::Task<QList<QUrl>> OpenFilesAsync(QWindow* owner, QString title, bool allowMultiple,
                                            QStringList nameFilters) override;
    QCoro::Task<QList<QUrl>> OpenFolderAsync(QWindow* owner, QString title) override;
    QCoro::Task<std::optional<QUrl>> SaveFileAsync(QWindow* owner, QString title, QString suggestedName,
                                                   QStringList nameFilters) override;

signals:
    // A chooser has been opened (its QML object); it is deleted once it has been answered.
    void PickerOpened(QObject* picker);

private:
    // Opens the chooser with the given properties and waits for its answer; null when it was not accepted.
    QCoro::Task<QObject*> RunAsync(const char* file, QVariantMap properties);

    QPointer<QQmlEngine> engine_;
};

}  // namespace vantle
