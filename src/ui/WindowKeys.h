#pragma once

#include <QKeySequence>
#include <QList>
#include <Qt>

// Which kind of control has the keyboard focus when a key reaches the window.
enum class KeyFocus { StationList, ServerList, AddressBox, Other };

// What a key does in the main window. Buttons answer Enter themselves, so
// Enter elsewhere never reaches a default button.
enum class KeyOperation { None, PlayStation, ConnectServer, PlayAddress, RemoveStation, Quit };

// The window's keys: Enter plays what the focused list or box names, Delete
// removes the focused station, Ctrl+Q quits from anywhere.
KeyOperation keyOperation(KeyFocus focus, int key, Qt::KeyboardModifiers modifiers);

// Whether a chord pressed in a line edit goes to the window's shortcuts
// rather than the edit, which would keep some (Ctrl+E moves to the end of the
// line): one held with Ctrl, Alt or Meta that one of the window's shortcuts
// has. Plain and shifted keys stay the edit's, for typing.
bool windowTakesChord(QKeyCombination pressed, const QList<QKeySequence>& shortcuts);
