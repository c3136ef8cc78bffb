/*
 * Parses a written shortcut into a key with modifiers, and turns the result back into display text
 * or a Qt key sequence. Parse splits the text at the plus signs, gathers modifiers from the parts
 * before the last and hands the last to ParseKey, which fills in the key and its name. DisplayText
 * looks that name up again in the same table, so KeyName must be either a table name or one that
 * reads well by itself. Text that cannot be understood leaves through Refuse as an exception.
 */
#include "ui/shell/key_gesture.h"

#include <QStringList>
#include <array>
#include <string>

#include "common/errors.h"

namespace vantle {
namespace {

// Several rows may bind the same Qt key, so the name and not the key decides what is shown: D1 and
// NumPad1 both bind Key_1 but read as "1" and "NumPad1".
struct KeyEntry {
    const char* Name;
    Qt::Key Key;
    const char* Display;  // nullptr: the name itself
    // Qt gives a pad digit the same key code as the main row and tells them apart by
    // KeypadModifier, which ParseKey adds when this is set.
    bool Keypad = false;
};

// The key names of the desktop toolkit's key table that a gesture may use; later aliases map onto the same
// key.
constexpr KeyEntry kKeys[] = {
    {"Back", Qt::Key_Backspace, "Backspace"},
    {"Tab", Qt::Key_Tab, nullptr},
    {"Enter", Qt::Key_Return, nullptr},
    {"Return", Qt::Key_Return, "Enter"},
    {"Pause", Qt::Key_Pause, nullptr},
    {"CapsLock", Qt::Key_CapsLock, nullptr},
    {"Capital", Qt::Key_CapsLock, "CapsLock"},
    {"Escape", Qt::Key_Escape, nullptr},
    {"Space", Qt::Key_Space, nullptr},
    {"PageUp", Qt::Key_PageUp, nullptr},
    {"Prior", Qt::Key_PageUp, "PageUp"},
    {"PageDown", Qt::Key_PageDown, nullptr},
    {"Next", Qt::Key_PageDown, "PageDown"},
    {"End", Qt::Key_End, nullptr},
    {"Home", Qt::Key_Home, nullptr},
    {"Left", Qt::Key_Left, "Left Arrow"},
    {"Up", Qt::Key_Up, "Up Arrow"},
    {"Right", Qt::Key_Right, "Right Arrow"},
    {"Down", Qt::Key_Down, "Down Arrow"},
    {"PrintScreen", Qt::Key_Print, nullptr},
    {"Snapshot", Qt::Key_Print, "PrintScreen"},
    {"Insert", Qt::Key_Insert, nullptr},
    {"Delete", Qt::Key_Delete, nullptr},
    {"Help", Qt::Key_Help, nullptr},
    {"D0", Qt::Key_0, "0"},
    {"D1", Qt::Key_1, "1"},
    {"D2", Qt::Key_2, "2"},
    {"D3", Qt::Key_3, "3"},
    {"D4", Qt::Key_4, "4"},
    {"D5", Qt::Key_5, "5"},
    {"D6", Qt::Key_6, "6"},
    {"D7", Qt::Key_7, "7"},
    {"D8", Qt::Key_8, "8"},
    {"D9", Qt::Key_9, "9"},
    {"NumPad0", Qt::Key_0, nullptr, true},
    {"NumPad1", Qt::Key_1, nullptr, true},
    {"NumPad2", Qt::Key_2, nullptr, true},
    {"NumPad3", Qt::Key_3, nullptr, true},
    {"NumPad4", Qt::Key_4, nullptr, true},
    {"NumPad5", Qt::Key_5, nullptr, true},
    {"NumPad6", Qt::Key_6, nullptr, true},
    {"NumPad7", Qt::Key_7, nullptr, true},
    {"NumPad8", Qt::Key_8, nullptr, true},
    {"NumPad9", Qt::Key_9, nullptr, true},
    {"Multiply", Qt::Key_Asterisk, "*", true},
    {"Add", Qt::Key_Plus, "+", true},
    {"Subtract", Qt::Key_Minus, "-", true},
    {"Decimal", Qt::Key_Period, ".", true},
    {"Divide", Qt::Key_Slash, "/", true},
    {"OemSemicolon", Qt::Key_Semicolon, ";"},
    {"Oem1", Qt::Key_Semicolon, ";"},
    // The plus/equals key of the main keyboard: unshifted it types "=", which is what the window sees
    // when Ctrl is held without Shift, so that is the key bound; it reads as the "+" printed on it.
    {"OemPlus", Qt::Key_Equal, "+"},
    {"OemComma", Qt::Key_Comma, ","},
    {"OemMinus", Qt::Key_Minus, "-"},
    {"OemPeriod", Qt::Key_Period, "."},
    {"OemQuestion", Qt::Key_Slash, "/"},
    {"Oem2", Qt::Key_Slash, "/"},
    {"OemTilde", Qt::Key_QuoteLeft, "`"},
    {"Oem3", Qt::Key_QuoteLeft, "`"},
    {"OemOpenBrackets", Qt::Key_BracketLeft, "["},
    {"Oem4", Qt::Key_BracketLeft, "["},
    {"OemPipe", Qt::Key_Backslash, "\\"},
    {"Oem5", Qt::Key_Backslash, "\\"},
    {"OemCloseBrackets", Qt::Key_BracketRight, "]"},
    {"Oem6", Qt::Key_BracketRight, "]"},
    {"OemQuotes", Qt::Key_Apostrophe, "'"},
    {"Oem7", Qt::Key_Apostrophe, "'"},
    {"OemBackslash", Qt::Key_Backslash, "\\"},
    {"Oem102", Qt::Key_Backslash, "\\"},
};

// Punctuation written as itself stands for the key of that character.
constexpr std::pair<char, const char*> kCharacters[] = {
    {',', "OemComma"},         {'.', "OemPeriod"},    {'-', "OemMinus"},   {'+', "OemPlus"},
    {'/', "OemQuestion"},      {';', "OemSemicolon"}, {'\'', "OemQuotes"}, {'[', "OemOpenBrackets"},
    {']', "OemCloseBrackets"}, {'\\', "OemPipe"},     {'`', "OemTilde"},
};

// Null is an ordinary answer here: letters and function keys have no row, so DisplayText gets it
// for "P" or "F11". The pointer refers to the static table and stays valid.
const KeyEntry* FindKey(const QString& name) {
    for (const KeyEntry& entry : kKeys)
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) return &entry;
    return nullptr;
}

// Quotes the whole gesture as the caller passed it, not just the failing part. It must not return,
// since ParseKey uses its table entry straight after the null check.
[[noreturn]] void Refuse(const QString& text) {
    throw ArgumentException(
        "The key gesture \"" + text.toStdString() + "\" names an unknown key or modifier.", "gesture");
}

// The key part: a table name, a letter, a digit, F1 to F24 or a punctuation character.
void ParseKey(const QString& name, const QString& text, KeyGesture& gesture) {
    if (name.size() == 1) {
        const QChar c = name.at(0);
        // The limit to ASCII matters because isLetter also accepts letters such as "é", for which
        // the offset from 'A' names no key. "p" becomes 'P' - 'A' = 15, and Key_A + 15 is Key_P.
        if (c.isLetter() && c.unicode() < 128) {
            gesture.Key = static_cast<Qt::Key>(Qt::Key_A + (c.toUpper().unicode() - 'A'));
            gesture.KeyName = QString(c.toUpper());
            return;
        }
        if (c.isDigit() && c.unicode() < 128) {
            gesture.Key = static_cast<Qt::Key>(Qt::Key_0 + (c.unicode() - '0'));
            // The digit takes its table name, so "Ctrl+1" and "Ctrl+D1" give equal gestures and
            // both read "Ctrl+1".
            gesture.KeyName = QStringLiteral("D") + c;
            return;
        }
        // The recursion goes one level deep: the mapped names are longer than one character and
        // have rows in kKeys, so "," comes back as "OemComma" and ends in the table lookup.
        for (const auto& [character, keyName] : kCharacters)
            if (c.unicode() == static_cast<unsigned char>(character))
                return ParseKey(QLatin1String(keyName), text, gesture);
        Refuse(text);
    }
    if (name.size() >= 2 && name.size() <= 3 && (name.at(0) == u'F' || name.at(0) == u'f')) {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        // Accepts F1 to F24 in their plain spelling; "F05" is turned away by its leading zero and
        // "F25" by the range. Both then fall through to the table, find no row and are refused.
        if (ok && number >= 1 && number <= 24 && name.at(1) != u'0' && name.at(1) != u'+' &&
            name.at(1) != u'-') {
            gesture.Key = static_cast<Qt::Key>(Qt::Key_F1 + number - 1);
            gesture.KeyName = QStringLiteral("F%1").arg(number);
            return;
        }
    }
    const KeyEntry* entry = FindKey(name);
    if (!entry) Refuse(text);
    gesture.Key = entry->Key;
    // Stores the table's spelling, not the user's, so "oemcomma" and "OemComma" compare equal. An
    // alias keeps its own name: "Return" and "Enter" bind the same key but are unequal gestures.
    gesture.KeyName = QLatin1String(entry->Name);
    // Adds to the modifiers Parse has already collected, so "Ctrl+NumPad1" ends with both Control
    // and Keypad.
    if (entry->Keypad) gesture.Modifiers |= Qt::KeypadModifier;
}

}  // namespace

KeyGesture KeyGesture::Parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) Refuse(text);
    QStringList parts = trimmed.split(u'+');
    // "Ctrl++": the key is the plus character itself.
    if (trimmed.endsWith(QStringLiteral("++")) || trimmed == QStringLiteral("+")) {
        // Dropping the final plus before splitting keeps it from being read as a separator.
        // "Ctrl++" becomes "Ctrl+", splits into "Ctrl" and an empty part, and that empty part is
        // replaced by "+". For a lone "+" only the key remains.
        parts = trimmed.left(trimmed.size() - 1).split(u'+');
        parts.removeLast();
        parts.append(QStringLiteral("+"));
    }
    KeyGesture gesture;
    // The last part is the key and is left out here. Modifiers are flags, so their order does not
    // matter and a repeated one changes nothing.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString modifier = parts[i].trimmed().toLower();
        if (modifier == u"ctrl" || modifier == u"control")
            gesture.Modifiers |= Qt::ControlModifier;
        else if (modifier == u"shift")
            gesture.Modifiers |= Qt::ShiftModifier;
        else if (modifier == u"alt")
            gesture.Modifiers |= Qt::AltModifier;
        else if (modifier == u"meta" || modifier == u"cmd" || modifier == u"win")
            gesture.Modifiers |= Qt::MetaModifier;
        else
            Refuse(text);
    }
    const QString key = parts.last().trimmed();
    // Catches text that stops after a separator, such as "Ctrl+", whose last part is empty.
    if (key.isEmpty()) Refuse(text);
    ParseKey(key, text, gesture);
    return gesture;
}

QString KeyGesture::DisplayText() const {
    QStringList parts;
    if (Modifiers & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
    if (Modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
    if (Modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
    if (Modifiers & Qt::MetaModifier) parts << QStringLiteral("Cmd");
    // Finds the readable form by name: "OemComma" gives ",", while "Tab" has a row without display
    // text and "P" has no row, so both show their own name. The keypad modifier gets no label.
    const KeyEntry* entry = FindKey(KeyName);
    parts << (entry && entry->Display ? QString::fromUtf8(entry->Display) : KeyName);
    return parts.join(u'+');
}

QKeySequence KeyGesture::Sequence() const {
    // A sequence of a single chord. The keypad modifier is part of it, so NumPad1 and D1 give
    // different sequences.
    return QKeySequence(QKeyCombination(Modifiers, Key));
}

}  // namespace vantle
