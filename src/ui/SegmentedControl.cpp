#include "ui/SegmentedControl.h"

#include "platform/Exceptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPixmap>

namespace ui {

namespace {

class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString caption = segment()->text();
            // "&&" is a shown "&"; a single "&" marks the mnemonic.
            caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            caption.remove(QLatin1Char('&'));
            caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
            return caption;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = segment()->isChecked();
        s.pressed = segment()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction())
            segment()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* segment() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* segmentAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ui::SegmentButton") && object && object->isWidgetType())
        return new SegmentAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

SegmentButton::SegmentButton(QWidget* parent) : QToolButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(segmentAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
}

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SegmentedControl::setSegments(const QStringList& captions)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_icons.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new SegmentButton(this);
        b->setText(captions[i]);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout()->addWidget(b);
        // The selected flags are set here, never by Qt's own toggling.
        connect(b, &QToolButton::clicked, this, [this, b, i] {
            b->setChecked(!b->isChecked());
            clicked(i);
        });
        m_buttons << b;
        m_icons << QImage();
    }
}

int SegmentedControl::SegmentCount() const
{
    return static_cast<int>(m_buttons.size());
}

void SegmentedControl::check(int index) const
{
    if (index < 0 || index >= m_buttons.size())
        throw platform::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds (0 to %2).")
                                                 .arg(index)
                                                 .arg(m_buttons.size() - 1));
}

bool SegmentedControl::Selected(int index) const
{
    check(index);
    return m_buttons[index]->isChecked();
}

void SegmentedControl::SetSelected(int index, bool selected)
{
    check(index);
    m_buttons[index]->setChecked(selected);
}

QString SegmentedControl::Caption(int index) const
{
    check(index);
    return m_buttons[index]->text();
}

void SegmentedControl::SetCaption(int index, const QString& caption)
{
    check(index);
    m_buttons[index]->setText(caption);
}

QImage SegmentedControl::Icon(int index) const
{
    check(index);
    return m_icons[index];
}

void SegmentedControl::SetIcon(int index, const QImage& icon)
{
    check(index);
    m_icons[index] = icon;
    m_buttons[index]->setIcon(QIcon(QPixmap::fromImage(icon)));
    if (!icon.isNull())
        m_buttons[index]->setIconSize(icon.size() / icon.devicePixelRatio());
}

QToolButton* SegmentedControl::button(int index) const
{
    check(index);
    return m_buttons[index];
}

void SegmentedControl::clicked(int index)
{
    switch (m_style) {
    case SelectionStyle::Single:
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setChecked(i == index);
        break;
    case SelectionStyle::Multiple:
        m_buttons[index]->setChecked(!m_buttons[index]->isChecked());
        break;
    case SelectionStyle::None:
        m_buttons[index]->setChecked(false);
        break;
    }
    Q_EMIT Action(index);
}

} // namespace ui
