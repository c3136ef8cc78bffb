/*
 * Answers context-less text lookups from the current Localizer and makes registered engines
 * re-read their texts when those change. Adding an engine is what starts or moves the
 * subscription; its callback then leads, directly or through the event loop, to a retranslation of
 * the engines still alive. Lookups need no subscription, because each one asks for the current
 * localizer afresh.
 */
#include "ui/themes/vantle_translator.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <string_view>

#include "localization/localizer.h"

namespace vantle {

VantleTranslator& VantleTranslator::Installed() {
    // Owned by the application object, so it goes when the application does.
    static VantleTranslator* instance = [] {
        auto* translator = new VantleTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator);
        return translator;
    }();
    return *instance;
}

VantleTranslator::VantleTranslator(QObject* parent) : QTranslator(parent) {}

VantleTranslator::~VantleTranslator() {
    // The subscribed callback captures this, so it must be gone before the object is.
    if (localizer_) localizer_->Unsubscribe(subscription_);
}

QString VantleTranslator::translate(const char* context, const char* sourceText, const char*, int n) const {
    // A null string tells Qt that this translator has no answer, so the lookup moves on to the
    // next one.
    if ((context != nullptr && *context != '\0') || sourceText == nullptr) return {};
    const std::shared_ptr<Localizer> localizer = Localizer::Current();
    const std::string_view key(sourceText);
    // The default n of -1 means no count was given; 0 is a real count and takes the plural path.
    const std::string text = n >= 0 ? localizer->Plural(key, n) : localizer->Get(key);
    return QString::fromStdString(text);
}

void VantleTranslator::AddEngine(QQmlEngine& engine) {
    Follow(Localizer::Current());
    std::erase_if(engines_, [](const QPointer<QQmlEngine>& e) { return e.isNull(); });
    const bool known =
        std::ranges::any_of(engines_, [&](const QPointer<QQmlEngine>& e) { return e == &engine; });
    if (!known) engines_.emplace_back(&engine);
}

void VantleTranslator::Follow(std::shared_ptr<Localizer> localizer) {
    if (localizer == localizer_) return;
    // The id belongs to the old localizer, so it is given back before both members are
    // overwritten.
    if (localizer_) localizer_->Unsubscribe(subscription_);
    localizer_ = std::move(localizer);
    subscription_ = localizer_->Subscribe([this](std::string_view property) {
        if (property != "Item[]") return;
        // The notice is raised on the thread that changed the culture; engines are touched on their own.
        if (QThread::currentThread() == thread()) {
            RetranslateEngines();
        } else {
            QMetaObject::invokeMethod(this, &VantleTranslator::RetranslateEngines, Qt::QueuedConnection);
        }
    });
}

void VantleTranslator::RetranslateEngines() {
    std::erase_if(engines_, [](const QPointer<QQmlEngine>& e) { return e.isNull(); });
    // A copy: an engine may be added while bindings re-evaluate.
    const auto engines = engines_;
    for (const auto& engine : engines) {
        // An engine may be destroyed while an earlier one re-evaluates its bindings, hence the
        // second null check.
        if (engine) engine->retranslate();
    }
    emit retranslated();
}

}  // namespace vantle
