#pragma once

#include <QString>

class QDialog;
class QWidget;

// Message-box styles and answers, with the values the program's callers test.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum DialogResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The one way the program opens message boxes and modal dialogs, so that tests
// can answer them without a display. Both calls run a nested event loop in the
// real backend: timer ticks go on while a box or dialog is open.
class ModalHost {
public:
    virtual ~ModalHost() = default;
    // style combines one button set and one icon; returns IDOK, IDYES or IDNO.
    // informative, when not empty, is shown below the text; details behind
    // the box's details button.
    virtual int messageBox(QWidget* owner, const QString& text, const QString& caption,
                           unsigned style, const QString& details = QString(),
                           const QString& informative = QString()) = 0;
    // Runs the dialog modally; returns IDOK when it was accepted, IDCANCEL
    // when it was rejected, else the code the dialog ended with.
    virtual int runModal(QDialog& dialog) = 0;
};

class QtModalHost final : public ModalHost {
public:
    int messageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   const QString& details = QString(),
                   const QString& informative = QString()) override;
    int runModal(QDialog& dialog) override;
};
