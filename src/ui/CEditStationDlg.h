#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The "Add/Edit station..." dialog: a name field and an address field. The
// caller sets m_name and m_address before running it; the fields show them
// when the dialog opens. Only OK copies the fields back, so after Cancel,
// Escape or the close box both strings hold what they held before. Lives on
// the user-interface thread.
class CEditStationDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditStationDlg(QWidget* pParent = nullptr);
    ~CEditStationDlg() override;

    QString getStationName() const { return m_name; }
    QString getAddress() const { return m_address; }

    void setVisible(bool visible) override;

    QString m_name;
    QString m_address;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editAddress = nullptr;

protected:
    // OK and the Enter key.
    void accept() override;

private:
    void DoDataExchange();
    bool OnInitDialog();
    void OnOK();
};
