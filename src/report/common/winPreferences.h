#pragma once
#include "report/common/PreferencesModule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class ccOKCancel;

// The report engine's preferences dialog: whether data-source field lists are
// sorted, and the mail server the preview e-mails PDFs through. Every change
// goes into the report settings at once (also the changes the loading makes);
// OK saves the whole store; Cancel, Escape and the close box put back the
// settings the window opened with and save nothing.
//
// The connection types keep the tags the settings file stores (1, 3, 4, 5);
// whichever is chosen, the sending side connects with TLS 1.2 or later and
// checks the server's certificate.
class winPreferences : public QDialog {
    Q_OBJECT
public:
    explicit winPreferences(QWidget* parent = nullptr);

    QCheckBox* chkSortDBColumns() const { return m_chkSortDBColumns; }
    ccOKCancel* ccOKCancelInstance() const { return m_okCancel; }
    QGroupBox* grpEmailSettings() const { return m_grpEmailSettings; }
    QCheckBox* chkUseSecureConnection() const { return m_chkUseSecureConnection; }
    QLabel* lblEmailConnectionType() const { return m_lblEmailConnectionType; }
    QLabel* lblEmailPassword() const { return m_lblEmailPassword; }
    QLabel* lblEmailUsername() const { return m_lblEmailUsername; }
    QLabel* lblEmailPort() const { return m_lblEmailPort; }
    QLabel* lblEmailServer() const { return m_lblEmailServer; }
    // Shown only where the desktop has no credential store.
    QLabel* lblPasswordRunOnly() const { return m_lblPasswordRunOnly; }

    // The text form of a password as the settings keep it: Base64 in lines of
    // at most 76 characters, and back.
    static QString encodePassword(const QString& password);
    static QString decodePassword(const QString& stored);

    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chkSortDBColumns_Action();
    void chkUseSecureConnection_Action();
    void pmConnectionType_Change();
    void txtServerAddress_TextChange();
    void txtServerPort_TextChange();
    void txtServerUserName_TextChange();
    void txtServerPassword_TextChange();
    void ccOKCancelInstance_OKClicked();
    void ccOKCancelInstance_CancelClicked();
    void loadControls();
    void loadPassword();

    QGroupBox* m_grpEmailSettings;
    QLabel* m_lblEmailServer;
    QLineEdit* m_txtServerAddress;
    QLabel* m_lblEmailPort;
    QLineEdit* m_txtServerPort;
    QLabel* m_lblEmailUsername;
    QLineEdit* m_txtServerUserName;
    QLabel* m_lblEmailPassword;
    QLineEdit* m_txtServerPassword;
    QLabel* m_lblPasswordRunOnly;
    QLabel* m_lblEmailConnectionType;
    QComboBox* m_pmConnectionType;
    QCheckBox* m_chkUseSecureConnection;
    QCheckBox* m_chkSortDBColumns;
    ccOKCancel* m_okCancel;
    bool m_passwordEdited = false; // typed by the user since the window opened
    PreferencesModule::SavedPrefs m_opened; // the settings as the window opened with them

};
