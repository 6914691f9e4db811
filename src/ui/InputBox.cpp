#include "ui/InputBox.h"
#include "ui/WindowFit.h"

#include "app/AppInfo.h"
#include "platform/Variant.h"
#include "ui/Anchors.h"
#include "ui/Fonts.h"
#include "ui/modVisualBasic.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <algorithm>

QPointer<InputBox> InputBox::s_instance;

namespace {

// A text field that selects its whole text each time it gains the focus, so
// that typing replaces the default value.
class SelectAllLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        setSelection(0, static_cast<int>(text().size()));
    }
};

// The main screen's available area (as the window fitting sees it, so that
// a small screen is taken into account).
QRect mainScreenAvailable()
{
    const QRect area = ui::AvailableArea(nullptr);
    return area.isEmpty() ? QRect(0, 0, 1024, 768) : area;
}

// Where the dialog's frame starts when it is centred over window's frame
// (as the window system has it: the widget's own frame geometry may not know
// it yet); fitting it into the screen is left to FitToScreen.
QPoint centredOver(const QWidget* window, const QWidget* dialog)
{
    const QRect over = window->geometry().marginsAdded(ui::WindowFrameMargins(window));
    const QMargins frame = ui::WindowFrameMargins(dialog);
    return ui::CenteredWindowRect(dialog->size(), frame, over).topLeft() - QPoint(frame.left(), frame.top());
}

// A one-line label's width: at least designed, and enough for its text.
int labelWidthFor(const QLabel* label, int designed)
{
    return std::max(designed, label->sizeHint().width());
}

} // namespace

InputBox* InputBox::Instance()
{
    if (!s_instance)
        s_instance = new InputBox();
    return s_instance;
}

InputBox::InputBox()
{
    setObjectName(QStringLiteral("InputBox"));
    m_flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint;
    setWindowFlags(m_flags);
    setWindowTitle(QStringLiteral("[TITLE]"));
    setSizeGripEnabled(false);
    setDialogSize(QSize(kDesignWidth, kDesignHeight));
    m_anchors = new ui::Anchors(this);

    m_lblPrompt = new QLabel(QStringLiteral("[PROMPT]"), this);
    m_lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    m_lblPrompt->setWordWrap(true);
    m_lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_anchors->place(m_lblPrompt, QRect(20, 20, 348, 57), ui::LockAll);

    m_lblListLabel = new QLabel(QStringLiteral("List label"), this);
    m_lblListLabel->setObjectName(QStringLiteral("lblListLabel"));
    m_lblListLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_anchors->place(m_lblListLabel, QRect(20, 58, 100, 20), ui::LockLeft | ui::LockTop);
    m_lblListLabel->hide();

    m_popList = new QComboBox(this);
    m_popList->setObjectName(QStringLiteral("popList"));
    m_anchors->place(m_popList, QRect(132, 58, 236, 20), ui::LockLeft | ui::LockTop);
    m_popList->hide();

    m_lblValueLabel = new QLabel(QStringLiteral("Value label"), this);
    m_lblValueLabel->setObjectName(QStringLiteral("lblValueLabel"));
    m_lblValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_anchors->place(m_lblValueLabel, QRect(20, 90, 100, 20), ui::LockLeft | ui::LockTop);
    m_lblValueLabel->hide();

    m_txtValue = new SelectAllLineEdit(QStringLiteral("[DEFAULT]"), this);
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_anchors->place(m_txtValue, QRect(132, 89, 236, 22), ui::LockLeft | ui::LockRight | ui::LockBottom);

    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    m_anchors->place(m_cmdCancel, QRect(218, 123, 69, 21), ui::LockRight | ui::LockBottom);

    m_cmdOK = new QPushButton(QStringLiteral("[OK]"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_anchors->place(m_cmdOK, QRect(299, 123, 69, 21), ui::LockRight | ui::LockBottom);

    for (QWidget* w : {static_cast<QWidget*>(m_lblPrompt), static_cast<QWidget*>(m_lblListLabel),
                       static_cast<QWidget*>(m_lblValueLabel)})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_txtValue, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_popList);

    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Action(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Action(); });
}

QString InputBox::GetDefaultFont()
{
    return QStringLiteral("MS Sans Serif");
}

void InputBox::setDialogSize(const QSize& size)
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_anchors)
        m_anchors->resizeContainer(size);
    else
        resize(size);
    setFixedSize(size);
}

void InputBox::cmdOK_Action()
{
    m_Canceled = false;
    accept();
}

void InputBox::cmdCancel_Action()
{
    m_Canceled = true;
    QDialog::reject();
}

void InputBox::reject()
{
    // Escape and the window manager's close both count as Cancel.
    cmdCancel_Action();
}

void InputBox::Prepare(const platform::InputBoxRequest& r)
{
    const QRect avail = mainScreenAvailable();

    const QString title = r.title.isEmpty() ? AppInfo::kPackageInfo : r.title;
    qint64 left = r.left;
    qint64 top = r.top;
    if (avail.width() < left)
        left = avail.width() - 50;
    if (avail.height() < top)
        top = avail.height() - 50;
    const qint64 fontSize = qBound(qint64(7), r.fontSize, qint64(72));
    const QString fontName = modVisualBasic::DoesFontExist(r.fontName) ? r.fontName : GetDefaultFont();

    // The prompt fills the top of the dialog down to its designed distance
    // from the bottom edge (a list row below shortens it again).
    m_anchors->place(m_lblPrompt, QRect(20, 20, width() - 40, height() - 20 - (kDesignHeight - 77)), ui::LockAll);
    if (r.parent)
        setDialogSize(QSize(static_cast<int>(r.parent->width() / 3.0 * 2.0), height()));
    const int W = width();

    const qint64 h = modVisualBasic::TextHeight(r.prompt, m_lblPrompt->width(), fontName, fontSize);
    if (m_lblPrompt->height() < h)
        setDialogSize(QSize(W, height() + static_cast<int>(h) - m_lblPrompt->height()));

    // A dialog with a parent, and one without a place of its own while a
    // window of the program is active, is centred over that window.
    QWidget* over = r.parent ? r.parent->window() : nullptr;
    if (!over && left < 1 && top < 1) {
        QWidget* active = QApplication::activeWindow();
        if (active && active != this && active->isVisible())
            over = active;
    }
    if (over) {
        move(centredOver(over, this));
    } else {
        if (left < 1)
            left = static_cast<qint64>((avail.width() - width()) / 2.0);
        if (top < 1)
            top = static_cast<qint64>((avail.height() - height()) / 2.0);
        move(static_cast<int>(left), static_cast<int>(top));
    }

    setWindowTitle(title);

    m_fontName = fontName;
    m_fontSize = fontSize;
    const QFont font = ui::MakeFont(fontName, static_cast<double>(fontSize));
    m_txtValue->setFont(font);
    m_txtValue->setText(r.defaultValue);
    m_lblPrompt->setFont(font);
    m_lblPrompt->setText(r.prompt);
    m_cmdOK->setText(r.okCaption);

    if (r.list && !r.listLabel.isEmpty()) {
        m_lblListLabel->setText(r.listLabel);
        m_popList->clear();
        for (const QString& item : *r.list)
            m_popList->addItem(item);
        m_popList->setCurrentIndex(-1);
        // The prompt ends above the list row; a prompt that needs more lines
        // than that room pushes the rows below it down.
        const int gap = 4;
        const int room = m_lblListLabel->y() - gap - m_lblPrompt->y();
        const int need = m_lblPrompt->heightForWidth(m_lblPrompt->width());
        if (need > room) {
            const int extra = need - room;
            setDialogSize(QSize(W, height() + extra));
            for (QWidget* w : {static_cast<QWidget*>(m_lblListLabel), static_cast<QWidget*>(m_popList)})
                m_anchors->setGeometry(w, w->geometry().translated(0, extra));
        }
        QRect prompt = m_lblPrompt->geometry();
        prompt.setHeight(m_lblListLabel->y() - gap - prompt.y());
        // Kept at that height should the dialog be made smaller (a small
        // screen), so that it never loses its lines.
        m_anchors->place(m_lblPrompt, prompt, ui::LockLeft | ui::LockTop | ui::LockRight);
        const int edge = m_lblListLabel->x();
        // A label whose text needs more than its third of the row takes what
        // it needs from the pop-up, so that it is never cut.
        const int designed = static_cast<int>(W / 3.0 - edge);
        const int labelWidth = labelWidthFor(m_lblListLabel, designed);
        m_anchors->setWidth(m_lblListLabel, labelWidth);
        m_anchors->setWidth(m_popList, static_cast<int>(W / 3.0 * 2.0 - 2 * edge) - (labelWidth - designed));
        m_anchors->setLeft(m_popList, m_lblListLabel->width() + 2 * edge);
        m_lblListLabel->show();
        m_popList->show();
    } else {
        m_lblListLabel->hide();
        m_popList->hide();
    }

    if (!r.valueLabel.isEmpty()) {
        m_lblValueLabel->setText(r.valueLabel);
        m_lblValueLabel->show();
        const int edge = m_lblValueLabel->x();
        const int designed = static_cast<int>(W / 3.0 - edge);
        const int labelWidth = labelWidthFor(m_lblValueLabel, designed);
        m_anchors->setWidth(m_lblValueLabel, labelWidth);
        // The label stays level with its field, which moves down as the
        // dialog grows.
        m_anchors->place(m_lblValueLabel,
                         QRect(m_lblValueLabel->x(), m_txtValue->y() + 1, labelWidth, m_lblValueLabel->height()),
                         ui::LockLeft | ui::LockBottom);
        QRect g = m_txtValue->geometry();
        g.setLeft(m_lblValueLabel->width() + 2 * edge);
        g.setWidth(static_cast<int>(W / 3.0 * 2.0 - 2 * edge) - (labelWidth - designed));
        m_anchors->setGeometry(m_txtValue, g);
    } else {
        QRect g = m_txtValue->geometry();
        g.setLeft(m_lblPrompt->x());
        g.setWidth(m_lblPrompt->width());
        m_anchors->setGeometry(m_txtValue, g);
        m_lblValueLabel->hide();
    }
}

QString InputBox::Result() const
{
    if (m_Canceled)
        return QString();
    if (!m_popList->isHidden()) {
        const QString chosen = m_popList->currentIndex() >= 0 ? m_popList->currentText() : QString();
        return chosen + QLatin1Char('|') + m_txtValue->text();
    }
    return m_txtValue->text();
}

QString InputBox::Run(const platform::InputBoxRequest& request)
{
    Prepare(request);
    ui::FitToScreen(this);
    QWidget* parent = request.parent;
    if (parent) {
        const QPoint keep = pos();
        setParent(parent, m_flags);
        move(keep);
        setWindowModality(Qt::WindowModal);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    // A use that ends without either button (the dialog closed from outside)
    // counts as Cancel.
    m_Canceled = true;
    m_txtValue->setFocus();
    exec();
    if (parent) {
        const QPoint keep = pos();
        setParent(nullptr, m_flags);
        move(keep);
    }
    return Result();
}

QString InputBox::ShowDialog(const QString& prompt, const QString& title, const QString& defaultValue, qint64 left,
                             qint64 top, const QString& fontName, qint64 fontSize, QWidget* parent,
                             const QString& okCaption, const std::optional<QVariantList>& list,
                             const QString& listLabel, const QString& valueLabel)
{
    platform::InputBoxRequest r;
    r.prompt = prompt;
    r.title = title;
    r.defaultValue = defaultValue;
    r.left = left;
    r.top = top;
    r.fontName = fontName;
    r.fontSize = fontSize;
    r.parent = parent;
    r.okCaption = okCaption;
    if (list) {
        QStringList items;
        items.reserve(list->size());
        for (const QVariant& v : *list)
            items << platform::variantToText(v);
        r.list = items;
    }
    r.listLabel = listLabel;
    r.valueLabel = valueLabel;
    return platform::prompter().InputBox(r);
}

QString InputBox::ShowDialog2(const QString& prompt, QWidget* parent)
{
    return ShowDialog(prompt, AppInfo::kPackageInfo, QString(), 0, 0, QString(), 12, parent, QStringLiteral("OK"),
                      std::nullopt, QString(), QString());
}

QString InputBox::ShowDialog5(const QString& prompt, const QString& title, const QString& defaultValue,
                              QWidget* parent, const QString& okCaption)
{
    return ShowDialog(prompt, title, defaultValue, 0, 0, QString(), 12, parent, okCaption, std::nullopt, QString(),
                      QString());
}

QString InputBox::ShowDialog6(const QString& prompt, const QString& title, const QString& defaultValue, qint64 left,
                              qint64 top, QWidget* parent)
{
    return ShowDialog(prompt, title, defaultValue, left, top, QString(), 12, parent, QStringLiteral("OK"),
                      std::nullopt, QString(), QString());
}

QString InputBox::ShowDialog8(const QString& prompt, const QString& title, const QString& defaultValue,
                              QWidget* parent, const QString& okCaption, const QVariantList& list,
                              const QString& listLabel, const QString& valueLabel)
{
    return ShowDialog(prompt, title, defaultValue, 0, 0, QString(), 12, parent, okCaption, list, listLabel,
                      valueLabel);
}

namespace ui {
QString RunInputBox(const platform::InputBoxRequest& request)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return QString();
    if (QThread::currentThread() == app->thread())
        return InputBox::Instance()->Run(request);
    // From another thread: no parent window can be used there.
    platform::InputBoxRequest r = request;
    r.parent = nullptr;
    QString answer;
    QMetaObject::invokeMethod(app, [&] { answer = InputBox::Instance()->Run(r); }, Qt::BlockingQueuedConnection);
    return answer;
}
} // namespace ui
