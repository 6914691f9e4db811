#include "report/designer/inspector/winInput.h"

#include "platform/Prompter.h"
#include "report/common/ccOKCancel.h"
#include "report/design/ReportImageStore.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"
#include "ui/ProjectPictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace OXB_PropertyListKit {

namespace {

// The picture "picEdit" with the note icon over its lower right quarter.
class IconCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (const auto pic = ::picEdit())
            p.drawImage(QPoint(0, 0), pic->image());
        const QIcon note = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        note.paint(&p, QRect(width() / 2, height() / 2, width() / 2, height() / 2));
    }
};

} // namespace

winInput::winInput(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // Movable modal without a close box: OK and Cancel end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString());
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_anchors = new ui::Anchors(this);
    m_anchors->resizeContainer(QSize(458, 147));
    setFixedSize(458, 147);

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    QFont f = m_prompt->font();
    f.setBold(true);
    f.setPointSize(12);
    m_prompt->setFont(f);
    m_prompt->setWordWrap(true);
    m_anchors->place(m_prompt, QRect(93, 14, 345, 32), ui::LockLeft | ui::LockTop);

    m_icon = new IconCanvas(this);
    m_icon->setObjectName(QStringLiteral("iconCvs"));
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_anchors->place(m_icon, QRect(14, 14, 64, 64), ui::LockLeft | ui::LockTop);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("txtInput"));
    m_anchors->place(m_input, QRect(93, 56, 345, 22), ui::LockLeft | ui::LockTop);
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& t) { msReturnValue = t; });

    m_ok = new ccOKCancel(this);
    m_ok->setObjectName(QStringLiteral("ccOKCancelInstance"));
    m_anchors->place(m_ok, QRect(266, 100, 172, 27), ui::LockRight | ui::LockBottom);
    setTabOrder(m_input, m_ok);

    connect(m_ok, &ccOKCancel::OKClicked, this, &winInput::ccOKCancelInstance_OKClicked);
    connect(m_ok, &ccOKCancel::CancelClicked, this, &winInput::ccOKCancelInstance_CancelClicked);
}

QString winInput::GetInput(const QString& prompt, const QString& okCaption, const QString& cancelCaption,
                           const QString& noValueWarning, bool password)
{
    m_prompt->setText(prompt);
    m_ok->setDefaultButtonCaption(okCaption);
    m_ok->setCancelButtonCaption(cancelCaption);
    msNoValueWarning = noValueWarning;
    m_input->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    m_input->setFocus();
    // Escape (and anything else that ends the dialog without OK) is a Cancel.
    bCancelled = true;
    exec();
    return msReturnValue;
}

void winInput::ccOKCancelInstance_OKClicked()
{
    const QString text = m_input->text();
    if (text.trimmed().isEmpty() && !msNoValueWarning.isEmpty()) {
        platform::prompter().ErrorBox(mStrings::Validation_Error() + QStringLiteral("\n\n") + msNoValueWarning, platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    if (Check) {
        const QString reason = Check(text);
        if (!reason.isEmpty()) {
            platform::prompter().ErrorBox(mStrings::Validation_Error() + QStringLiteral("\n\n") + reason, platform::MessageDialogSpec::Icon::Caution);
            m_input->setFocus();
            return;
        }
    }
    bCancelled = false;
    accept();
}

void winInput::ccOKCancelInstance_CancelClicked()
{
    bCancelled = true;
    QDialog::reject();
}

void winInput::reject()
{
    if (!m_ok->pbRight()->isHidden())
        ccOKCancelInstance_CancelClicked();
}

QString winInput::AskPictureName(QWidget* parent)
{
    winInput w(parent);
    w.Check = [](const QString& name) {
        if (name.isEmpty() || OXB_PrintKit::IsPictureName(name))
            return QString();
        return mStrings::Picture_Name_Not_Allowed();
    };
    const QString name = w.GetInput(mStrings::Please_name_this_image(), mStrings::Store(), mStrings::Cancel(),
                                    QString(), false);
    if (w.bCancelled)
        return QString();
    return name;
}

} // namespace OXB_PropertyListKit
