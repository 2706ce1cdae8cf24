#include "ui/CEditStationDlg.h"

#include "ui/Resources.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// A pasted line break would split the station across lines of the stations
// file and shift every station after it, so a field keeps only its first
// line, as a single-line edit control does.
void keepFirstLine(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end != -1) {
            edit->setText(text.left(end));
        }
    });
}

}  // namespace

CEditStationDlg::CEditStationDlg(QWidget* pParent) : QDialog(pParent) {
    buildDialog(*this, res::dialog(res::IDD_EDITSTATION));
    DoDataExchange();
    keepFirstLine(m_editName);
    keepFirstLine(m_editAddress);
    if (auto* ok = dialogControlAs<QPushButton>(*this, res::IDOK)) {
        connect(ok, &QPushButton::clicked, this, &CEditStationDlg::accept);
    }
    if (auto* cancel = dialogControlAs<QPushButton>(*this, res::IDCANCEL)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    connect(m_btnLogo, &QPushButton::clicked, this, &CEditStationDlg::chooseLogo);
    QWidget::setTabOrder(m_editAddress, m_btnLogo);
}

CEditStationDlg::~CEditStationDlg() = default;

void CEditStationDlg::DoDataExchange() {
    m_editName = dialogControlAs<QLineEdit>(*this, res::IDC_STATIONNAME);
    m_editAddress = dialogControlAs<QLineEdit>(*this, res::IDC_ADDRESS);
    m_btnLogo = dialogControlAs<QPushButton>(*this, res::IDC_STATIONLOGO);
}

void CEditStationDlg::chooseLogo() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Station logo"), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.ico *.svg *.webp);;All files (*)"));
    if (!path.isEmpty()) {
        setLogoFile(path);
    }
}

void CEditStationDlg::setLogoFile(const QString& path) {
    m_chosenLogo = path;
    m_btnLogo->setIcon(QIcon(path));
}

void CEditStationDlg::setVisible(bool visible) {
    if (visible && !isVisible()) {
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CEditStationDlg::OnInitDialog() {
    m_editName->setText(m_name);
    m_editAddress->setText(m_address);
    m_chosenLogo = m_logoFile;
    m_btnLogo->setIcon(m_logoFile.isEmpty() ? QIcon(m_logo) : QIcon(m_logoFile));
    m_editName->setFocus();
    return true;
}

void CEditStationDlg::accept() {
    OnOK();
}

void CEditStationDlg::OnOK() {
    m_name = m_editName->text();
    m_address = m_editAddress->text();
    m_logoFile = m_chosenLogo;
    QDialog::accept();
}
