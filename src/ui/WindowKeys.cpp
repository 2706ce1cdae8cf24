/*
 * Turns a key, its modifiers and the kind of focused control into one operation, keeping no state
 * and leaving the action itself to the caller.
 */
#include "ui/WindowKeys.h"

KeyOperation keyOperation(KeyFocus focus, int key, Qt::KeyboardModifiers modifiers) {
    // Qt adds KeypadModifier to the keypad's Enter; left in, it would count as a held modifier and
    // give None.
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
