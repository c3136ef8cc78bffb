// The text lookup of every QML engine: qsTrId("key") and qsTrId("key", n) read the process-wide Localizer.
#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>
#include <memory>
#include <vector>

namespace vantle {

class Localizer;

// A QTranslator that answers only context-less lookups (qsTrId), from Localizer::Current(); a key no table
// holds comes back as "⟦key⟧". Lookups with a context are Qt's own texts (QFile error strings, the controls'
// built-in labels) and pass untouched. On the localizer's "Item[]" notice every engine added here runs
// retranslate(), so every text of every open window follows a change of language or tables at once.
class VantleTranslator : public QTranslator {
    Q_OBJECT
public:
    // The instance installed on the application; installed on first use (the application must exist).
    static VantleTranslator& Installed();

    ~VantleTranslator() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Retranslates the engine on every later text change, for as long as it lives. Follows the localizer that
    // is current at this moment (a replaced localizer is picked up by the next engine added).
    void AddEngine(QQmlEngine& engine);

signals:
    // After every engine has re-read its texts.
    void retranslated();

private:
    explicit VantleTranslator(QObject* parent);
    void Follow(std::shared_ptr<Localizer> localizer);
    void RetranslateEngines();

    std::vector<QPointer<QQmlEngine>> engines_;
    std::shared_ptr<Localizer> localizer_;
    int subscription_ = 0;
};

}  // namespace vantle
