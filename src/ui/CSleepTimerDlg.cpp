#include "ui/CSleepTimerDlg.h"

#include "ui/Accessibility.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CSleepTimerDlg::CSleepTimerDlg(int minutes, int minutesLeft, QWidget* parent)
    : QDialog(parent), m_minutes(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Sleep timer"));
    m_minutes->setRange(1, 720);
    m_minutes->setSuffix(QStringLiteral(" min"));
    m_minutes->setValue(minutes);
    m_minutes->setObjectName(QStringLiteral("minutes"));

    auto* form = new QFormLayout;
    const QString after = QStringLiteral("Stop playing after:");
    form->addRow(after, m_minutes);
    nameControl(*m_minutes, after);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* start = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    start->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    if (minutesLeft > 0) {
        layout->addWidget(new QLabel(QStringLiteral("Sleep in %1 min").arg(minutesLeft), this));
        QPushButton* cancel =
            buttons->addButton(QStringLiteral("Cancel timer"), QDialogButtonBox::ActionRole);
        cancel->setObjectName(QStringLiteral("cancelTimer"));
        connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelTimer); });
    }
    layout->addLayout(form);
    layout->addWidget(buttons);
    setFocusProxy(m_minutes);
}

int CSleepTimerDlg::minutes() const {
    return m_minutes->value();
}

void CSleepTimerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_minutes->setFocus();
    m_minutes->selectAll();
}
