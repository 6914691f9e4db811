#include "report/designer/inspector/winEditTextProperty.h"

#include "report/common/ccOKCancel.h"
#include "report/design/PrintBand.h"
#include "report/design/ScriptArea.h"
#include "report/texts/ReportTexts.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>

namespace OXB_PropertyListKit {

winEditTextProperty::winEditTextProperty(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // Movable modal, resizable, maximisable, without a close button: OK and
    // Cancel are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(true);
    m_anchors = new ui::Anchors(this);
    m_anchors->resizeContainer(QSize(646, 345));

    m_edit = new OXB_PrintKit::ScriptArea(this);
    m_edit->setObjectName(QStringLiteral("txtEdit"));
    m_edit->setTabChangesFocus(false);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_anchors->place(m_edit, QRect(20, 32, 606, 261), ui::LockAll);

    m_ok = new ccOKCancel(this);
    m_ok->setObjectName(QStringLiteral("ccOKCancelInstance"));
    m_anchors->place(m_ok, QRect(454, 305, 172, 27), ui::LockRight | ui::LockBottom);

    m_label = new QLabel(mStrings::Right_Click_in_the_Edito(), this);
    m_label->setObjectName(QStringLiteral("lblScript"));
    m_anchors->place(m_label, QRect(20, 12, 606, 20), ui::LockLeft | ui::LockTop);

    setTabOrder(m_edit, m_ok);
    connect(m_ok, &ccOKCancel::OKClicked, this, &winEditTextProperty::ccOKCancelInstance_OKClicked);
    connect(m_ok, &ccOKCancel::CancelClicked, this, &winEditTextProperty::ccOKCancelInstance_CancelClicked);
}

QString winEditTextProperty::EditText(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source,
                                      const QVector<std::shared_ptr<OXB_PrintKit::PrintBand>>& bands,
                                      const QString& text, const QString& name)
{
    msReturnValue = text;
    m_edit->setPlainText(text);
    const bool script = name.compare(QLatin1String("Script"), Qt::CaseInsensitive) == 0;
    if (!script && m_label) {
        delete m_label;
        m_label = nullptr;
        const QRect r = m_edit->geometry();
        m_anchors->setGeometry(m_edit, QRect(r.left(), 12, r.width(), r.height() + 20));
    }
    m_edit->oDBWrapper = source;
    m_edit->aroBand.clear();
    for (const auto& b : bands)
        m_edit->aroBand.append(b);
    if (script)
        m_edit->EditorType = name;
    setWindowTitle(reporttexts::WithoutAccessKey(mStrings::Edit()) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                   mDesignerStrings::Prop());
    m_edit->setFocus();
    exec();
    return msReturnValue;
}

void winEditTextProperty::ccOKCancelInstance_OKClicked()
{
    msReturnValue = m_edit->toPlainText();
    accept();
}

void winEditTextProperty::ccOKCancelInstance_CancelClicked() { reject(); }

} // namespace OXB_PropertyListKit
