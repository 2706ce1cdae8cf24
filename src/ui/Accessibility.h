#pragma once

#include <QString>

class QDialog;
class QWidget;

// What screen readers are told about our controls beyond what Qt derives from
// a control's own text: names for controls whose words stand in a label
// beside them, descriptions where a label alone leaves the purpose open, and
// the role of the main window.

// The words a screen reader speaks for a label's text: without the '&' that
// marks a mnemonic ("&&" stays one '&') and without a closing ':'.
QString accessibleWords(const QString& label);

// Names widget after label; description only where label is not enough.
void nameControl(QWidget& widget, const QString& label, const QString& description = {});

// Presents window to screen readers as an application window (a frame) instead
// of the dialog its class makes it. Call it before the window gets its title
// or children, since an interface once made is kept for the window's lifetime.
void presentAsWindow(QDialog& window);
