/*
 * Two pure functions decide what a key press means to the window: one maps key and focus to an
 * operation, the other tells whether a pressed chord is one of the shortcuts. Both drop the keypad
 * flag first, so Enter on the keypad counts like Return.
 */
#include "ui/WindowKeys.h"

#include <algorithm>

KeyOperation keyOperation(KeyFocus focus, int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Q && held == Qt::ControlModifier) {
        return KeyOperation::Quit;
    }
    if (held != Qt::NoModifier) {
        return KeyOperation::None;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        switch (focus) {
            case KeyFocus::StationList:
                return KeyOperation::PlayStation;
            case KeyFocus::ServerList:
                return KeyOperation::ConnectServer;
            case KeyFocus::AddressBox:
                return KeyOperation::PlayAddress;
            case KeyFocus::Other:
                return KeyOperation::None;
        }
    }
    if (key == Qt::Key_Delete && focus == KeyFocus::StationList) {
        return KeyOperation::RemoveStation;
    }
    return KeyOperation::None;
}

bool windowTakesChord(QKeyCombination pressed, const QList<QKeySequence>& shortcuts) {
    const Qt::KeyboardModifiers held = pressed.keyboardModifiers() & ~Qt::KeypadModifier;
    if ((held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        return false;
    }
    // The chord is rebuilt without the keypad flag because the comparison needs exactly equal
    // modifiers. For a shortcut of several chords, only the first is compared.
    const QKeyCombination chord(held, pressed.key());
    return std::any_of(shortcuts.begin(), shortcuts.end(), [chord](const QKeySequence& keys) {
        return !keys.isEmpty() && keys[0] == chord;
    });
}
