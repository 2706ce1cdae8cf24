/*
 * Shows Qt's message boxes and dialogs and translates style bits and results between Qt's values
 * and the MB_ and ID codes that callers use.
 */
#include "ui/ModalHost.h"

#include <QDialog>
#include <QMessageBox>

int QtModalHost::messageBox(QWidget* owner, const QString& text, const QString& caption,
                            unsigned style, const QString& details, const QString& informative) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
    }
    if (!details.isEmpty()) {
        box.setDetailedText(details);
    }
    // The icon sits in the high four bits and the button set in the low four: 0x14 splits into
    // 0x10, an error icon, and 0x04, Yes and No.
    switch (style & 0xF0u) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    if ((style & 0x0Fu) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape counts as No here, so it gives IDNO.
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

// Qt's 1 and 0 become IDOK (1) and IDCANCEL (2). A dialog's own code must therefore avoid 1 and 2
// to stay distinct, as CSleepTimerDlg's 3 does.
int QtModalHost::runModal(QDialog& dialog) {
    // A dialog's own results (done() with another code) go to the caller as they are.
    switch (const int result = dialog.exec()) {
        case QDialog::Accepted:
            return IDOK;
        case QDialog::Rejected:
            return IDCANCEL;
        default:
            return result;
    }
}
