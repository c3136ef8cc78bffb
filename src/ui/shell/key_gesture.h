// Key gestures as the shell's commands and the shortcut settings write them: zero or more modifiers and one
// key joined by "+" ("Ctrl+Shift+P", "Ctrl+OemComma", "F11"). Modifier and key names are compared without
// regard to case; keys carry the names of the desktop toolkit's key table (D0 to D9, OemComma, Back, Up ...),
// and single punctuation characters, digits and letters are accepted as well. The parse is our own:
// QKeySequence accepts unknown key names without failing.
#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

namespace vantle {

struct KeyGesture {
    Qt::KeyboardModifiers Modifiers;  // Control, Shift, Alt, Meta; Keypad for the numeric pad's keys
    Qt::Key Key = Qt::Key_unknown;
    QString KeyName;  // the table's name of the key ("OemComma", "D1", "F11")

    // Throws ArgumentException ("gesture") for an unknown key or modifier name, or text without a key.
    static KeyGesture Parse(const QString& text);

    // Modifiers in the order Ctrl, Shift, Alt, Cmd, then the key as users read it ("Ctrl+,", "Ctrl+1",
    // "Up Arrow", "Backspace").
    QString DisplayText() const;
    // What the window binds.
    QKeySequence Sequence() const;

    bool operator==(const KeyGesture& other) const {
        return Modifiers == other.Modifiers && Key == other.Key && KeyName == other.KeyName;
    }
};

}  // namespace vantle
