#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Add/Edit station..." dialog: a name field, an address field, the
// encoding of the station's titles and a logo button. The caller sets m_name,
// m_address and m_encoding (and m_logo, the logo shown on the button) before
// running it; the fields show them when the dialog opens. An image file chosen
// with the button is m_logoFile after OK, for the caller to take. Only OK
// copies the fields back, so after Cancel, Escape or the close box they hold
// what they held before. A station without an address cannot be played, so OK
// is offered only while the address field holds more than blanks; until then
// the dialog says why. Lives on the user-interface thread.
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
    // The button's file choice.
    void chooseLogo();
    void setLogoFile(const QString& path);

    QString m_name;
    QString m_address;
    // An encoding's IANA name, or empty for "Automatic"; beside "Automatic"
    // stands what it has guessed so far, when anything.
    QByteArray m_encoding;
    QByteArray m_guessedEncoding;
    QString m_logo;
    QString m_logoFile;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editAddress = nullptr;
    QComboBox* m_comboEncoding = nullptr;
    QPushButton* m_btnLogo = nullptr;

protected:
    // OK and the Enter key.
    void accept() override;

private:
    bool addressGiven() const;
    void checkAddress();
    QString m_chosenLogo;  // until OK
    void DoDataExchange();
    bool OnInitDialog();
    void OnOK();

    QPushButton* m_ok = nullptr;
    QLabel* m_reason = nullptr;
};
