#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The "Add/Edit station..." dialog: a name field, an address field and a
// logo button. The caller sets m_name and m_address (and m_logo, the logo
// shown on the button) before running it; the fields show them when the
// dialog opens. An image file chosen with the button is m_logoFile after OK,
// for the caller to take. Only OK copies the fields back, so after Cancel,
// Escape or the close box the strings hold what they held before. Lives on
// the user-interface thread.
class CEditStationDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditStationDlg(QWidget* pParent = nullptr);
    ~CEditStationDlg() override;

    QString getStationName() const { return m_name; }
    QString getAddress() const { return m_address; }

    void setVisible(bool visible) override;
    // The button's file choice.
    void chooseLogo();
    void setLogoFile(const QString& path);

    QString m_name;
    QString m_address;
    QString m_logo;
    QString m_logoFile;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editAddress = nullptr;
    QPushButton* m_btnLogo = nullptr;

protected:
    // OK and the Enter key.
    void accept() override;

private:
    QString m_chosenLogo;  // until OK
    void DoDataExchange();
    bool OnInitDialog();
    void OnOK();
};
