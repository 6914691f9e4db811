#include "report/designer/ccOXB_ODBCConnect.h"

#include "report/texts/TextConstants.h"

#include <QLabel>
#include <QLineEdit>

ccOXB_ODBCConnect::ccOXB_ODBCConnect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccOXB_ODBCConnect"));
    resize(499, 82);
    setFocusPolicy(Qt::NoFocus);
    auto label = [this](int member, const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("stLabel%1").arg(member));
        l->setGeometry(0, top, 128, 20);
        m_labels[member] = l;
    };
    auto field = [this](const char* name, int top) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(140, top, 359, 22);
        connect(t, &QLineEdit::textChanged, this, &ccOXB_ODBCConnect::TestCanConnect);
        return t;
    };
    label(0, QStringLiteral("DSN"), 0);
    label(2, mStrings::Username(), 30);
    label(3, mStrings::Password(), 60);
    m_dsn = field("txtDSN", 0);
    m_user = field("txtUser", 30);
    m_pass = field("txtPass", 60);
    m_pass->setEchoMode(QLineEdit::Password);
    setTabOrder(m_dsn, m_user);
    setTabOrder(m_user, m_pass);
    m_dsn->setFocus();
}

QLabel* ccOXB_ODBCConnect::stLabel(qint64 index) const
{
    return index >= 0 && index < 4 ? m_labels[index] : nullptr;
}

void ccOXB_ODBCConnect::TestCanConnect()
{
    const QString dsn = m_dsn->text();
    bool ok = dsn.contains(QLatin1String("UID"), Qt::CaseInsensitive)
              && dsn.contains(QLatin1String("PWD"), Qt::CaseInsensitive);
    if (!ok)
        ok = !dsn.isEmpty() && !m_user->text().isEmpty() && !m_pass->text().isEmpty();
    Q_EMIT ConnectOK(ok);
}
