#include "report/designer/ccOXB_ServerConnect.h"

#include "report/texts/TextConstants.h"

#include <QLabel>
#include <QLineEdit>

ccOXB_ServerConnect::ccOXB_ServerConnect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccOXB_ServerConnect"));
    resize(499, 146);
    setFocusPolicy(Qt::NoFocus);
    auto label = [this](int member, const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("stLabel%1").arg(member));
        l->setGeometry(0, top, 128, 20);
        m_labels[member] = l;
    };
    auto field = [this](const char* name, int top, int width) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(140, top, width, 22);
        connect(t, &QLineEdit::textChanged, this, &ccOXB_ServerConnect::TestCanConnect);
        return t;
    };
    label(0, mStrings::Host(), 0);
    label(2, mStrings::Username_2(), 94);
    label(3, mStrings::Password(), 124);
    m_host = field("txtHost", 0, 359);
    m_user = field("txtUser", 94, 359);
    m_pass = field("txtPass", 124, 359);
    m_pass->setEchoMode(QLineEdit::Password);
    m_lblPort = new QLabel(mStrings::Port(), this);
    m_lblPort->setObjectName(QStringLiteral("lblPort"));
    m_lblPort->setGeometry(0, 32, 128, 20);
    m_port = field("txtPort", 32, 80);
    label(5, mStrings::Database(), 64);
    m_database = field("txtDatabase", 64, 359);
    setTabOrder(m_host, m_port);
    setTabOrder(m_port, m_database);
    setTabOrder(m_database, m_user);
    setTabOrder(m_user, m_pass);
    m_host->setFocus();
}

QLabel* ccOXB_ServerConnect::stLabel(qint64 index) const
{
    return index >= 0 && index < 6 ? m_labels[index] : nullptr;
}

void ccOXB_ServerConnect::HidePort(bool hide)
{
    m_lblPort->setVisible(!hide);
    m_port->setVisible(!hide);
}

void ccOXB_ServerConnect::TestCanConnect()
{
    const bool ok = !m_host->text().isEmpty() && !m_port->text().isEmpty() && !m_database->text().isEmpty()
                    && !m_user->text().isEmpty();
    Q_EMIT ConnectOK(ok);
}
