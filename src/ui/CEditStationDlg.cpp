#include "ui/CEditStationDlg.h"

#include "playback/TitleEncoding.h"
#include "ui/Resources.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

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
    // Beside OK, where it says why OK is not offered.
    m_reason = new QLabel(QStringLiteral("An address is needed."), this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setGeometry(DialogUnits(font()).toPixels(QRect(10, 85, 100, 8)));
    m_ok = dialogControlAs<QPushButton>(*this, res::IDOK);
    if (m_ok) {
        connect(m_ok, &QPushButton::clicked, this, &CEditStationDlg::accept);
    }
    connect(m_editAddress, &QLineEdit::textChanged, this, &CEditStationDlg::checkAddress);
    checkAddress();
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
    m_comboEncoding = dialogControlAs<QComboBox>(*this, res::IDC_TITLEENCODING);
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
    m_comboEncoding->clear();
    m_comboEncoding->addItem(
        m_guessedEncoding.isEmpty()
            ? QStringLiteral("Automatic")
            : QStringLiteral("Automatic: %1").arg(titleEncodingLabel(m_guessedEncoding)),
        QByteArray());
    for (const TitleEncodingChoice& choice : titleEncodingChoices()) {
        m_comboEncoding->addItem(choice.label, choice.name);
    }
    m_comboEncoding->setCurrentIndex(std::max(0, m_comboEncoding->findData(m_encoding)));
    m_chosenLogo = m_logoFile;
    m_btnLogo->setIcon(m_logoFile.isEmpty() ? QIcon(m_logo) : QIcon(m_logoFile));
    m_editName->setFocus();
    return true;
}

bool CEditStationDlg::addressGiven() const {
    return !m_editAddress->text().trimmed().isEmpty();
}

void CEditStationDlg::checkAddress() {
    const bool given = addressGiven();
    if (m_ok) {
        m_ok->setEnabled(given);
        m_ok->setToolTip(given ? QString() : m_reason->text());
    }
    m_reason->setVisible(!given);
}

QString CEditStationDlg::reasonText() const {
    return m_reason->isVisibleTo(this) ? m_reason->text() : QString();
}

void CEditStationDlg::accept() {
    // Enter in a field must not get past the disabled OK either.
    if (addressGiven()) {
        OnOK();
    }
}

void CEditStationDlg::OnOK() {
    m_name = m_editName->text();
    m_address = m_editAddress->text();
    m_encoding = m_comboEncoding->currentData().toByteArray();
    m_logoFile = m_chosenLogo;
    QDialog::accept();
}
