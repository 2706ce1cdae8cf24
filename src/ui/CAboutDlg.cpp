/*
 * Builds the about box from its dialog resource, scales the program icon to the size of its label
 * and lets OK close the box; a control that the lookup does not find is skipped.
 */
#include "ui/CAboutDlg.h"

#include "ui/Resources.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
    buildDialog(*this, res::dialog(res::IDD_ABOUTBOX));
    if (auto* icon = dialogControlAs<QLabel>(*this, res::IDR_MAINFRAME)) {
        icon->setPixmap(
            res::iconPixmap().scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (auto* ok = dialogControlAs<QPushButton>(*this, res::IDOK)) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}
