// A theme variant: the key under which theme dictionaries are registered, and the variant it inherits.
#pragma once

#include <QString>
#include <memory>

namespace vantle {

class ThemeVariant {
public:
    // The toolkit's three: Default follows the desktop's light or dark preference.
    static const ThemeVariant& Default();
    static const ThemeVariant& Light();
    static const ThemeVariant& Dark();

    explicit ThemeVariant(QString key, const ThemeVariant* inherits = nullptr);

    const QString& Key() const { return key_; }
    // The variant whose dictionaries answer next, or nullptr.
    const ThemeVariant* InheritVariant() const { return inherits_.get(); }

    // Equal when the keys are equal.
    bool operator==(const ThemeVariant& other) const { return key_ == other.key_; }

private:
    QString key_;
    std::shared_ptr<const ThemeVariant> inherits_;
};

}  // namespace vantle
