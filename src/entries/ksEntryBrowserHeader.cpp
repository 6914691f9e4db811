#include "entries/ksEntryBrowserHeader.h"
#include "ui/Anchors.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QLabel>

namespace {

const char* const kFillProperty = "ks_backgroundFill";

// Paints the fill of the widgets it watches before they paint themselves.
class BackgroundPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const QColor color = entries::BackgroundFill(w);
            if (color.isValid()) {
                QPainter p(w);
                p.fillRect(static_cast<QPaintEvent*>(e)->rect(), color);
            }
        }
        return false;
    }
};

QObject* backgroundPainter()
{
    static QPointer<BackgroundPainter> painter;
    if (!painter)
        painter = new BackgroundPainter(QCoreApplication::instance());
    return painter;
}

} // namespace

void entries::FillBackground(QWidget* widget, const QColor& color)
{
    if (BackgroundFill(widget) == color)
        return;
    if (!BackgroundFill(widget).isValid())
        widget->installEventFilter(backgroundPainter());
    widget->setProperty(kFillProperty, color);
    widget->update();
}

QColor entries::BackgroundFill(const QWidget* widget)
{
    return widget->property(kFillProperty).value<QColor>();
}

void FillRectangle(QFrame* rect, const QColor& color)
{
    entries::FillBackground(rect, color);
}

namespace {
constexpr int kDesignWidth = 1060;
constexpr QRect kActivityLabel(27, 20, 194, 20);
constexpr QRect kEntryLabel(243, 20, 442, 20);
} // namespace

ksEntryBrowserHeader::ksEntryBrowserHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ksEntryBrowserHeader"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, 54);
    m_anchors = new ui::Anchors(this);

    m_rect = new QFrame(this);
    m_rect->setObjectName(QStringLiteral("Rectangle1"));
    m_rect->setFrameShape(QFrame::NoFrame);
    FillRectangle(m_rect, QColor(37, 37, 37));
    m_anchors->place(m_rect, QRect(0, 0, 1060, 54), ui::LockAll);

    struct Def {
        const char* name;
        const char* text;
        QRect rect;
        int locks;
    };
    // Created in the order Label5, Label4, Label3, Label2, Label6, Label7.
    const Def defs[] = {
        {"Label5", "Duration", QRect(899, 20, 58, 20), ui::LockTop | ui::LockRight},
        {"Label4", "Start", QRect(814, 20, 55, 20), ui::LockTop | ui::LockRight},
        {"Label3", "Entry", kEntryLabel, ui::LockLeft | ui::LockTop | ui::LockRight},
        {"Label2", "Activity", kActivityLabel, ui::LockLeft | ui::LockTop},
        {"Label6", "Date", QRect(697, 20, 105, 20), ui::LockTop | ui::LockRight},
        {"Label7", "Screenshot", QRect(969, 20, 68, 20), ui::LockTop | ui::LockRight},
    };
    // Where each one is kept: Label2, Label3, Label6, Label4, Label5, Label7.
    const int slot[] = {4, 3, 1, 0, 2, 5};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(QString::fromLatin1(defs[i].text), m_rect);
        l->setObjectName(QString::fromLatin1(defs[i].name));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        m_anchors->place(l, defs[i].rect, defs[i].locks);
        m_labels[slot[i]] = l;
    }
}

int entries::ActivityColumnGiven(int entryWidth)
{
    return qBound(0, kEntryColumnMinimum - entryWidth, kActivityColumnMostGiven);
}

void ksEntryBrowserHeader::resizeEvent(QResizeEvent* e)
{
    // The anchors have placed the labels for the new width.
    QWidget::resizeEvent(e);
    QLabel* activity = Label2();
    QLabel* entry = Label3();
    const int entryWidth = kEntryLabel.width() + width() - kDesignWidth;
    const int given = entries::ActivityColumnGiven(entryWidth);
    activity->setGeometry(kActivityLabel.x(), activity->y(), kActivityLabel.width() - given, activity->height());
    entry->setGeometry(kEntryLabel.x() - given, entry->y(), qMax(0, entryWidth + given), entry->height());
}

void ksEntryBrowserHeader::setFillColor(const QColor& color)
{
    FillRectangle(m_rect, color);
}
