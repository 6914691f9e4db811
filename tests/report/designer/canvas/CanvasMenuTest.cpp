// The default menu presenter with real menus: a style's picture entry.
#include "report/design/PrintStyle.h"
#include "report/designer/canvas/CanvasInput.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <gtest/gtest.h>

using namespace OXB_PrintKit;

TEST(CanvasMenuPresenter, AStylePictureShowsWholeAndIsChosenByAClick)
{
    auto style = PrintStyle::Create();
    style->Name = QStringLiteral("Heading");
    style->TextSize = 18;
    style->Bold = true;
    const QImage picture = style->Draw();
    ASSERT_FALSE(picture.isNull());

    CanvasMenuItem menu;
    menu.append(CanvasMenuItem(QStringLiteral("Add Text"), QStringLiteral("Add Text")));
    CanvasMenuItem entry{QString()};
    entry.Tag = style->Name;
    entry.Icon = picture;
    menu.append(std::move(entry));

    QWidget owner;
    owner.show();
    QSize shown;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        QWidgetAction* action = nullptr;
        for (QAction* a : popup->actions())
            if (auto* w = qobject_cast<QWidgetAction*>(a))
                action = w;
        ASSERT_NE(action, nullptr);
        auto* label = qobject_cast<QLabel*>(action->defaultWidget());
        ASSERT_NE(label, nullptr);
        // The picture is shown at its own size, not squeezed into an icon.
        shown = label->pixmap().size();
        EXPECT_GE(popup->actionGeometry(action).height(), picture.height());
        EXPECT_GE(popup->actionGeometry(action).width(), picture.width());
        QTest::mouseClick(label, Qt::LeftButton);
    });
    QMenuPresenter presenter;
    const CanvasMenuItem* chosen = presenter.Present(&owner, menu, QPoint(10, 10));
    EXPECT_EQ(shown, picture.size());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, &menu.children[1]);
    EXPECT_EQ(chosen->Tag.toString(), QStringLiteral("Heading"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(CanvasMenuPresenter, AStylePictureIsChosenWithTheKeyboardToo)
{
    auto style = PrintStyle::Create();
    style->Name = QStringLiteral("Body");
    CanvasMenuItem menu;
    menu.append(CanvasMenuItem(QStringLiteral("Add Text"), QStringLiteral("Add Text")));
    CanvasMenuItem entry{QString()};
    entry.Tag = style->Name;
    entry.Icon = style->Draw();
    menu.append(std::move(entry));

    QWidget owner;
    owner.show();
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QMenuPresenter presenter;
    const CanvasMenuItem* chosen = presenter.Present(&owner, menu, QPoint(10, 10));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Tag.toString(), QStringLiteral("Body"));
}
