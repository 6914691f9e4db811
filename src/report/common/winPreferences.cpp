#include "report/common/winPreferences.h"

#include "platform/Variant.h"
#include "report/common/PreferencesModule.h"
#include "report/common/ccOKCancel.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

constexpr int kBarMarginRight = 20;
constexpr int kBarMarginBottom = 14;

bool textIsTrue(const QVariant& v)
{
    return platform::variantToText(v).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

winPreferences::winPreferences(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(mDesignerStrings::Preferences());
    setModal(true);
    resize(440, 320);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    m_grpEmailSettings = new QGroupBox(QStringLiteral("Mail Server"), this);
    m_grpEmailSettings->setGeometry(20, 12, 400, 228);

    const int labelX = 12, labelW = 160, fieldX = 176, fieldW = 210, rowH = 22, row0 = 24, step = 30;
    auto label = [&](const QString& text, int row) {
        auto* l = new QLabel(text, m_grpEmailSettings);
        l->setGeometry(labelX, row0 + row * step, labelW, rowH);
        return l;
    };
    auto field = [&](int row, int width) {
        auto* f = new QLineEdit(m_grpEmailSettings);
        f->setGeometry(fieldX, row0 + row * step, width, rowH);
        return f;
    };
    m_lblEmailServer = label(mStrings::EMail_Server_Address(), 0);
    m_txtServerAddress = field(0, fieldW);
    m_lblEmailPort = label(mStrings::EMail_Server_Port(), 1);
    m_txtServerPort = field(1, fieldW / 4);
    m_lblEmailUsername = label(mStrings::EMail_Username(), 2);
    m_txtServerUserName = field(2, fieldW);
    m_lblEmailPassword = label(mStrings::EMail_Password(), 3);
    m_txtServerPassword = field(3, fieldW);
    m_txtServerPassword->setEchoMode(QLineEdit::Password);
    m_lblPasswordRunOnly = new QLabel(QStringLiteral("No credential store on this desktop: the password is kept for this run only."),
                                      m_grpEmailSettings);
    m_lblPasswordRunOnly->setWordWrap(true);
    m_lblPasswordRunOnly->setGeometry(labelX, row0 + 3 * step + rowH, 374, 16);
    QFont small = m_lblPasswordRunOnly->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_lblPasswordRunOnly->setFont(small);
    m_lblEmailConnectionType = label(mStrings::EMail_Connection_Type(), 4);
    m_lblEmailConnectionType->move(labelX, row0 + 4 * step + 12);
    m_pmConnectionType = new QComboBox(m_grpEmailSettings);
    m_pmConnectionType->setGeometry(fieldX, row0 + 4 * step + 12, fieldW, rowH);
    m_chkUseSecureConnection = new QCheckBox(mStrings::EMail_Secure_Connection(), m_grpEmailSettings);
    m_chkUseSecureConnection->setGeometry(labelX, row0 + 5 * step + 12, 374, rowH);

    m_chkSortDBColumns = new QCheckBox(QStringLiteral("Sort database columns alphabetically in source list"), this);
    m_chkSortDBColumns->setGeometry(20, 248, 400, rowH);

    m_okCancel = new ccOKCancel(this);
    m_okCancel->move(width() - kBarMarginRight - m_okCancel->width(), height() - kBarMarginBottom - m_okCancel->height());

    // Focus order as the window lists its controls.
    setTabOrder(m_txtServerAddress, m_txtServerPort);
    setTabOrder(m_txtServerPort, m_txtServerUserName);
    setTabOrder(m_txtServerUserName, m_txtServerPassword);
    setTabOrder(m_txtServerPassword, m_pmConnectionType);
    setTabOrder(m_pmConnectionType, m_chkUseSecureConnection);
    setTabOrder(m_chkUseSecureConnection, m_chkSortDBColumns);
    setTabOrder(m_chkSortDBColumns, m_okCancel->pbLeft());
    setTabOrder(m_okCancel->pbLeft(), m_okCancel->pbRight());

    connect(m_chkSortDBColumns, &QCheckBox::toggled, this, &winPreferences::chkSortDBColumns_Action);
    connect(m_chkUseSecureConnection, &QCheckBox::toggled, this, &winPreferences::chkUseSecureConnection_Action);
    connect(m_pmConnectionType, &QComboBox::currentIndexChanged, this, &winPreferences::pmConnectionType_Change);
    connect(m_txtServerAddress, &QLineEdit::textChanged, this, &winPreferences::txtServerAddress_TextChange);
    connect(m_txtServerPort, &QLineEdit::textChanged, this, &winPreferences::txtServerPort_TextChange);
    connect(m_txtServerUserName, &QLineEdit::textChanged, this, &winPreferences::txtServerUserName_TextChange);
    connect(m_txtServerPassword, &QLineEdit::textChanged, this, &winPreferences::txtServerPassword_TextChange);
    connect(m_txtServerPassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_okCancel, &ccOKCancel::OKClicked, this, &winPreferences::ccOKCancelInstance_OKClicked);
    connect(m_okCancel, &ccOKCancel::CancelClicked, this, &winPreferences::ccOKCancelInstance_CancelClicked);

    loadControls();
    m_opened = PreferencesModule::SavePrefs({QStringLiteral("DontSortFieldnames"), QStringLiteral("EMailSecureConnection"),
                                             QStringLiteral("ConnectionType"), QStringLiteral("ServerAddress"),
                                             QStringLiteral("ServerPort"), QStringLiteral("ServerUserName"),
                                             QStringLiteral("ServerPassword")});
}

QString winPreferences::encodePassword(const QString& password)
{
    const QByteArray b64 = password.toUtf8().toBase64();
    QString out;
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

QString winPreferences::decodePassword(const QString& stored)
{
    return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1()));
}

void winPreferences::loadControls()
{
    // Each control loads its own setting; the change handlers store what the
    // loading changes, as a user's change would be stored.
    m_chkSortDBColumns->setChecked(!textIsTrue(PreferencesModule::GetPref(QStringLiteral("DontSortFieldnames"))));

    m_chkUseSecureConnection->setChecked(textIsTrue(PreferencesModule::GetPref(QStringLiteral("EMailSecureConnection"))));
    m_pmConnectionType->setEnabled(m_chkUseSecureConnection->isChecked());

    m_pmConnectionType->clear();
    modPopupMenuExtends::AddRowAndTag(m_pmConnectionType, QStringLiteral("SSL v2.3"), qint64(1));
    modPopupMenuExtends::AddRowAndTag(m_pmConnectionType, QStringLiteral("TLS v1"), qint64(3));
    modPopupMenuExtends::AddRowAndTag(m_pmConnectionType, QStringLiteral("TLS v1.1"), qint64(4));
    modPopupMenuExtends::AddRowAndTag(m_pmConnectionType, QStringLiteral("TLS v1.2"), qint64(5));
    const qint64 type = PreferencesModule::GetPref(QStringLiteral("ConnectionType")).toLongLong();
    int chosen = m_pmConnectionType->count() - 1;
    for (int i = 0; i < m_pmConnectionType->count(); ++i) {
        if (m_pmConnectionType->itemData(i).toLongLong() == type) {
            chosen = i;
            break;
        }
    }
    m_pmConnectionType->setCurrentIndex(chosen);

    m_txtServerAddress->setText(platform::variantToText(PreferencesModule::GetPref(QStringLiteral("ServerAddress"))));
    m_txtServerPort->setText(platform::variantToText(PreferencesModule::GetPref(QStringLiteral("ServerPort"))));
    m_txtServerUserName->setText(platform::variantToText(PreferencesModule::GetPref(QStringLiteral("ServerUserName"))));
    // The password comes from the credential store, which may take its time
    // to answer: the window is usable meanwhile, and a password typed before
    // the answer stays.
    m_lblPasswordRunOnly->setVisible(false);
    PreferencesModule::WhenPasswordKnown(this, [this] { loadPassword(); });
}

void winPreferences::loadPassword()
{
    if (!m_passwordEdited)
        m_txtServerPassword->setText(
            decodePassword(platform::variantToText(PreferencesModule::GetPref(QStringLiteral("ServerPassword")))));
    m_lblPasswordRunOnly->setVisible(PreferencesModule::PasswordIsKeptForThisRunOnly());
}

void winPreferences::chkSortDBColumns_Action()
{
    PreferencesModule::SetPref(QStringLiteral("DontSortFieldnames"), QStringLiteral("boolean"), !m_chkSortDBColumns->isChecked());
}

void winPreferences::chkUseSecureConnection_Action()
{
    PreferencesModule::SetPref(QStringLiteral("EMailSecureConnection"), QStringLiteral("boolean"),
                               m_chkUseSecureConnection->isChecked());
    m_pmConnectionType->setEnabled(m_chkUseSecureConnection->isChecked());
}

void winPreferences::pmConnectionType_Change()
{
    const int row = m_pmConnectionType->currentIndex();
    if (row < 0)
        return;
    PreferencesModule::SetPref(QStringLiteral("ConnectionType"), QStringLiteral("Integer"),
                               m_pmConnectionType->itemData(row).toLongLong());
}

void winPreferences::txtServerAddress_TextChange()
{
    PreferencesModule::SetPref(QStringLiteral("ServerAddress"), QStringLiteral("String"), m_txtServerAddress->text());
}

void winPreferences::txtServerPort_TextChange()
{
    PreferencesModule::SetPref(QStringLiteral("ServerPort"), QStringLiteral("String"), m_txtServerPort->text());
}

void winPreferences::txtServerUserName_TextChange()
{
    PreferencesModule::SetPref(QStringLiteral("ServerUserName"), QStringLiteral("String"), m_txtServerUserName->text());
}

void winPreferences::txtServerPassword_TextChange()
{
    PreferencesModule::SetPref(QStringLiteral("ServerPassword"), QStringLiteral("String"),
                               encodePassword(m_txtServerPassword->text()));
}

void winPreferences::ccOKCancelInstance_OKClicked()
{
    // The password goes to the credential store in the background.
    PreferencesModule::WritePrefs();
    accept();
}

void winPreferences::ccOKCancelInstance_CancelClicked()
{
    reject();
}

void winPreferences::reject()
{
    // Cancel, Escape and the close box: what was typed is not kept.
    PreferencesModule::RestorePrefs(m_opened);
    QDialog::reject();
}

void winPreferences::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only the OK/Cancel bar follows the bottom-right corner.
    m_okCancel->move(width() - kBarMarginRight - m_okCancel->width(), height() - kBarMarginBottom - m_okCancel->height());
}
