// The QML face of the theme: Theme.tokens["Vantle.AccentBrush"], Theme.uiFont, Theme.monoFont.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QQmlPropertyMap>

class QJSEngine;
class QQmlEngine;

namespace vantle {

class ThemeResources;

// One instance per QML engine over the application's ThemeResources. `tokens` holds every token key resolved
// under the active theme variant (a colour for brushes and colours, a number, a map for thicknesses and
// corner radii, a list of maps for shadows, a font-family text, a path text); a key with no value under the
// variant is undefined. The map is updated in place when the theme, the accent or the fonts change, so
// bindings follow and no view is rebuilt. uiFont and monoFont carry "Vantle.UiFont" and "Vantle.MonoFont" as
// family lists, at the body size.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap* tokens READ Tokens CONSTANT)
    Q_PROPERTY(QFont uiFont READ UiFont NOTIFY uiFontChanged)
    Q_PROPERTY(QFont monoFont READ MonoFont NOTIFY monoFontChanged)
public:
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    explicit Theme(ThemeResources& resources, QObject* parent = nullptr);

    QQmlPropertyMap* Tokens() const { return tokens_; }
    QFont UiFont() const { return uiFont_; }
    QFont MonoFont() const { return monoFont_; }

signals:
    void uiFontChanged();
    void monoFontChanged();

private:
    void Refresh(const QString& key);
    void RefreshAll();
    void RefreshFonts();
    QFont FontOf(const QString& familyKey) const;

    ThemeResources& resources_;
    QQmlPropertyMap* tokens_;
    QFont uiFont_;
    QFont monoFont_;
};

}  // namespace vantle
