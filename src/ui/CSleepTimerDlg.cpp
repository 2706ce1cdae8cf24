/*
 * Asks after how many minutes playing should stop, and shows the state of a timer that may already
 * be running. The dialog sets no timer itself: its result code tells the caller whether to start,
 * cancel or leave things alone, and minutes gives the number entered. showTimer can be called
 * again to renew the state line and the Cancel button together.
 */
#include "ui/CSleepTimerDlg.h"

#include "ui/Accessibility.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CSleepTimerDlg::CSleepTimerDlg(int minutes, int minutesLeft, QWidget* parent)
    : QDialog(parent), m_minutes(new QSpinBox(this)), m_state(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Sleep timer"));
    // The range must be set before the value, which is clamped to it. Under a spin box's default
    // limit of 99, a value of 120 would become 99.
    m_minutes->setRange(1, 720);
    m_minutes->setSuffix(QStringLiteral(" min"));
    m_minutes->setValue(minutes);
    m_minutes->setObjectName(QStringLiteral("minutes"));
    m_state->setObjectName(QStringLiteral("timerState"));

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
    // An ActionRole button neither accepts nor rejects, so it needs its own connection and closes
    // with its own result code.
    m_cancel = buttons->addButton(QStringLiteral("Cancel timer"), QDialogButtonBox::ActionRole);
    m_cancel->setObjectName(QStringLiteral("cancelTimer"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(kCancelTimer); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setFocusProxy(m_minutes);
    // Comes last, as showTimer uses m_cancel, which must exist by then.
    showTimer(minutesLeft, false);
}

// Fading is tested first, so it is shown whatever number of minutes is left, and the timer can
// still be cancelled during it.
void CSleepTimerDlg::showTimer(int minutesLeft, bool fading) {
    if (fading) {
        m_state->setText(QStringLiteral("Fading out, then STOP"));
    } else if (minutesLeft > 0) {
        m_state->setText(QStringLiteral("Sleep in %1 min").arg(minutesLeft));
    } else {
        m_state->setText(QStringLiteral("No sleep timer is set."));
    }
    m_cancel->setEnabled(fading || minutesLeft > 0);
}

int CSleepTimerDlg::minutes() const {
    return m_minutes->value();
}

QString CSleepTimerDlg::stateText() const {
    return m_state->text();
}

// The number is selected at each showing, so typing replaces it at once.
void CSleepTimerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_minutes->setFocus();
    m_minutes->selectAll();
}
