/*
 * Bridges QML to the gesture parser: text is parsed and formatted again, and a parse exception
 * ends here.
 */
#include "ui/shell/key_gesture_text.h"

#include "common/errors.h"
#include "ui/shell/key_gesture.h"

namespace vantle {

QString KeyGestureText::displayText(const QString& gesture) {
    if (gesture.trimmed().isEmpty()) return {};
    try {
        return KeyGesture::Parse(gesture).DisplayText();
    } catch (const ArgumentException&) {
        return {};
    }
}

}  // namespace vantle
