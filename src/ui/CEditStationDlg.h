#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The "Add/Edit station..." dialog: a name field and an address field. The
// caller sets m_name and m_address before running it; the fields show them
// when the dialog opens. Only OK copies the fields back, so after Cancel,
// Escape or the close box both strings hold what they held before. A station
// without an address cannot be played, so OK is offered only while the
// address field holds more than blanks; until then the dialog says why.
// Lives on the user-interface thread.
class CEditStationDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditStationDlg(QWidget* pParent = nullptr);
    ~CEditStationDlg() override;

    QString getStationName() const { return m_name; }
    QString getAddress() const { return m_address; }

    void setVisible(bool visible) override;
    // Why OK is not offered, or empty while it is.
    QString reasonText() const;

    QString m_name;
    QString m_address;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editAddress = nullptr;

protected:
    // OK and the Enter key.
    void accept() override;

private:
    bool addressGiven() const;
    void checkAddress();
    void DoDataExchange();
    bool OnInitDialog();
    void OnOK();

    QPushButton* m_ok = nullptr;
    QLabel* m_reason = nullptr;
};
