#pragma once

#include <QDialog>

class QSpinBox;

// Asks for the sleep timer's minutes (1 to 720). The last choice is offered
// again, selected in the focused field, so typing replaces it and Enter
// starts. While a timer runs the dialog says so and can cancel it.
class CSleepTimerDlg : public QDialog {
    Q_OBJECT
public:
    // The result of the "Cancel timer" button.
    static constexpr int kCancelTimer = 3;

    // minutesLeft: the running timer's minutes, 0 when none runs.
    CSleepTimerDlg(int minutes, int minutesLeft, QWidget* parent = nullptr);

    int minutes() const;
    QSpinBox* minutesBox() const { return m_minutes; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* m_minutes;
};
