#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// Asks for the sleep timer's minutes (1 to 720). The last choice is offered
// again, selected in the focused field, so typing replaces it and Enter
// starts. The dialog says whether a timer runs, fades or none is set, and
// follows the timer while it is open; "Cancel timer" is offered while there
// is one to cancel.
class CSleepTimerDlg : public QDialog {
    Q_OBJECT
public:
    // The result of the "Cancel timer" button.
    static constexpr int kCancelTimer = 3;

    // minutesLeft: the running timer's minutes, 0 when none runs.
    CSleepTimerDlg(int minutes, int minutesLeft, QWidget* parent = nullptr);

    // The timer as it is now: minutes to the fade (0 without a timer), and
    // whether the fade has begun.
    void showTimer(int minutesLeft, bool fading);

    int minutes() const;
    QSpinBox* minutesBox() const { return m_minutes; }
    QString stateText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* m_minutes;
    QLabel* m_state;
    QPushButton* m_cancel = nullptr;
};
