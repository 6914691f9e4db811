#include "ui/WheelGuard.h"
#include "../common/WheelTurns.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testsupport::over;
using testsupport::turnWheel;

namespace {

// A window with a tall list in a scroll area: a row near its top holds the
// control under test, and a text field elsewhere has the keyboard focus.
class WheelGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::WheelGuard::Install();
        window.resize(320, 240);
        area = new QScrollArea(&window);
        area->setGeometry(0, 0, 320, 200);
        auto* list = new QWidget;
        list->resize(300, 2000);
        area->setWidget(list);
        row = new QWidget(list);
        row->setGeometry(0, 40, 300, 40);
        field = new QLineEdit(&window);
        field->setGeometry(0, 210, 100, 24);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    QScrollBar* listBar() const { return area->verticalScrollBar(); }

    QWidget window;
    QScrollArea* area = nullptr;
    QWidget* row = nullptr;
    QLineEdit* field = nullptr;
};

QStringList choices() { return {"one", "two", "three"}; }

struct Control {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
    std::function<QString(const QWidget*)> value;
};

const std::vector<Control>& controls()
{
    static const std::vector<Control> all = {
        {"pop-up menu",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->addItems(choices());
             return c;
         },
         [](const QWidget* w) { return static_cast<const QComboBox*>(w)->currentText(); }},
        {"editable pop-up",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->setEditable(true);
             c->addItems(choices());
             return c;
         },
         [](const QWidget* w) { return static_cast<const QComboBox*>(w)->currentText(); }},
        {"spin box",
         [](QWidget* p) {
             auto* s = new QSpinBox(p);
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](const QWidget* w) { return static_cast<const QAbstractSpinBox*>(w)->text(); }},
        {"number field",
         [](QWidget* p) {
             auto* s = new QDoubleSpinBox(p);
             s->setValue(5.5);
             return s;
         },
         [](const QWidget* w) { return static_cast<const QAbstractSpinBox*>(w)->text(); }},
        {"date field", [](QWidget* p) { return new QDateEdit(QDate(2024, 3, 5), p); },
         [](const QWidget* w) { return static_cast<const QAbstractSpinBox*>(w)->text(); }},
        {"time field", [](QWidget* p) { return new QTimeEdit(QTime(9, 0), p); },
         [](const QWidget* w) { return static_cast<const QAbstractSpinBox*>(w)->text(); }},
        {"slider",
         [](QWidget* p) {
             auto* s = new QSlider(Qt::Horizontal, p);
             s->setValue(50);
             return s;
         },
         [](const QWidget* w) { return QString::number(static_cast<const QAbstractSlider*>(w)->value()); }},
        {"dial",
         [](QWidget* p) {
             auto* d = new QDial(p);
             d->setValue(50);
             return d;
         },
         [](const QWidget* w) { return QString::number(static_cast<const QAbstractSlider*>(w)->value()); }},
    };
    return all;
}

} // namespace

// Without the keyboard focus a value control keeps its value under the wheel
// and the turn scrolls the list it is in; the wheel gives it no focus. With
// the focus it takes the turn, and the list stays.
TEST_F(WheelGuardTest, AValueControlTakesTheWheelOnlyWithTheFocus)
{
    for (const Control& c : controls()) {
        SCOPED_TRACE(c.what);
        QWidget* control = c.make(row);
        control->setGeometry(20, 0, 140, 40);
        control->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::WheelGuard::IsValueControl(control));
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
        const QString before = c.value(control);
        const QPoint pointer = over(control, QPoint(control->width() / 4, control->height() / 2));

        listBar()->setValue(0);
        turnWheel(&window, pointer, -120);
        EXPECT_EQ(c.value(control), before);
        EXPECT_FALSE(control->hasFocus());
        EXPECT_TRUE(field->hasFocus());
        const int notch = listBar()->value();
        EXPECT_GT(notch, 0) << "the list did not scroll";
        turnWheel(&window, over(control, QPoint(control->width() / 4, control->height() / 2)), 120);
        EXPECT_EQ(listBar()->value(), 0);
        EXPECT_EQ(c.value(control), before);

        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        turnWheel(&window, pointer, -120);
        EXPECT_NE(c.value(control), before);
        EXPECT_EQ(listBar()->value(), 0);
        field->setFocus(Qt::TabFocusReason);
        delete control;
    }
}

// Scroll bars are not value controls: they take the wheel without the focus,
// the list's own bar as a bar standing alone.
TEST_F(WheelGuardTest, ScrollBarsKeepTheWheel)
{
    EXPECT_FALSE(ui::WheelGuard::IsValueControl(listBar()));
    turnWheel(&window, over(listBar(), QPoint(5, 100)), -120);
    EXPECT_GT(listBar()->value(), 0);

    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 100);
    bar->setGeometry(300, 205, 15, 35);
    bar->show();
    turnWheel(&window, over(bar, QPoint(5, 10)), -120);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(field->hasFocus());
}
