#include "report/preview/ccDynamicRow.h"

#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"
#include "ui/Anchors.h"

#include <QLabel>
#include <QPainter>

ccDynamicRow::ccDynamicRow(const QSize& designSize, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::TabFocus);
    resize(designSize);
    m_anchors = new ui::Anchors(this);
}

void ccDynamicRow::paintEvent(QPaintEvent*)
{
    if (!mbError)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(kErrorFill));
}

QLabel* ccDynamicRow::makePromptLabel(const QRect& rect, int locks)
{
    auto* label = new QLabel(QStringLiteral("Untitled"), this);
    label->setObjectName(QStringLiteral("lblPrompt"));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TranslucentBackground);
    m_anchors->place(label, rect, locks);
    return label;
}

void ccDynamicRow::showValidationMessage(const QString& explanation)
{
    modGlobals::MessageBox(mStrings::Validation_Error(), explanation, nullptr);
}
