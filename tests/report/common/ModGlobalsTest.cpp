#include "ReportCommonTestSupport.h"

#include "platform/Exceptions.h"
#include "report/common/modGlobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace reporttest;
using platform::DialogButton;
using Icon = platform::MessageDialogSpec::Icon;

class ModGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { m_old = platform::setPrompter(&prompter); }
    void TearDown() override { platform::setPrompter(m_old); }
    FakePrompter prompter;

private:
    platform::Prompter* m_old = nullptr;
};

TEST_F(ModGlobalsTest, AlertShowsTheButtonsItIsGivenAndReportsTheAnswer)
{
    struct Case { DialogButton pressed; qint64 expected; };
    const Case cases[] = {
        {DialogButton::Action, 1}, {DialogButton::Cancel, 2}, {DialogButton::Alternate, 3}, {DialogButton::None, 0}};
    for (const Case& c : cases) {
        prompter.answers = {c.pressed};
        EXPECT_EQ(modGlobals::Alert(modGlobals::AlertTypes::Caution, "Message", "Explanation", "Do", "Stop", "Other"), c.expected);
    }
    const platform::MessageDialogSpec& spec = prompter.dialogs.back();
    EXPECT_EQ(spec.icon, Icon::Caution);
    EXPECT_EQ(spec.message, QStringLiteral("Message"));
    EXPECT_EQ(spec.explanation, QStringLiteral("Explanation"));
    EXPECT_EQ(spec.actionCaption, QStringLiteral("Do"));
    EXPECT_TRUE(spec.cancelVisible);
    EXPECT_EQ(spec.cancelCaption, QStringLiteral("Stop"));
    EXPECT_TRUE(spec.alternateVisible);
    EXPECT_EQ(spec.alternateCaption, QStringLiteral("Other"));
    EXPECT_EQ(spec.defaultButton, DialogButton::Action); // unless the caller names another

    // The default button the caller names.
    const struct { qint64 named; DialogButton expected; } defaults[] = {
        {modGlobals::kAlertAction, DialogButton::Action},
        {modGlobals::kAlertCancel, DialogButton::Cancel},
        {modGlobals::kAlertAlternate, DialogButton::Alternate},
    };
    for (const auto& d : defaults) {
        modGlobals::Alert(modGlobals::AlertTypes::Question, "Q", "", "Do", "Stop", "Other", nullptr,
                          modGlobals::AlertResult(d.named));
        EXPECT_EQ(prompter.dialogs.back().defaultButton, d.expected);
    }

    // One button only: the others are hidden, and pressing it gives 1.
    prompter.answers = {DialogButton::Action};
    EXPECT_EQ(modGlobals::Alert(modGlobals::AlertTypes::Question, "Q", "", "OK", "", ""), 1);
    EXPECT_FALSE(prompter.dialogs.back().cancelVisible);
    EXPECT_FALSE(prompter.dialogs.back().alternateVisible);
    EXPECT_EQ(prompter.dialogs.back().icon, Icon::Question);
}

TEST_F(ModGlobalsTest, AlertIcons)
{
    struct Case { qint64 type; Icon icon; };
    const Case cases[] = {{0, Icon::Stop}, {1, Icon::Note}, {2, Icon::Caution}, {3, Icon::None}, {4, Icon::Question}, {9, Icon::Note}};
    for (const Case& c : cases) {
        modGlobals::Alert(static_cast<modGlobals::AlertTypes>(c.type), "m", "e", "OK", "", "");
        EXPECT_EQ(prompter.dialogs.back().icon, c.icon) << c.type;
    }
}

namespace {

// Waits for the program's own message box to show and hands it to seen,
// which notes what it shows and answers it. Gives up (rejecting every dialog)
// after a while, so that a box that never shows cannot hang the test.
void onTheMessageBox(std::function<void(QMessageBox*)> seen)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, seen = std::move(seen)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            seen(box);
            poll->deleteLater();
            return;
        }
        if (++*tries > 500) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Notes the icon the message box shows and presses its action button.
void answerTheMessageBox(std::optional<QMessageBox::Icon>* icon, bool* pixmapNull)
{
    onTheMessageBox([=](QMessageBox* box) {
        *icon = box->icon();
        *pixmapNull = box->iconPixmap().isNull();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole)
                b->click();
    });
}

} // namespace

// The real dialog, as the user sees it.
TEST(ModGlobalsDialog, AlertShowsTheIconOfItsTypeAndNoneForNoIcon)
{
    struct Restore {
        platform::Prompter* old = platform::setPrompter(nullptr); // the program's own dialogs
        ~Restore() { platform::setPrompter(old); }
    } restore;
    struct Case { modGlobals::AlertTypes type; QMessageBox::Icon icon; };
    const Case cases[] = {
        {modGlobals::AlertTypes::Stop, QMessageBox::Critical},   {modGlobals::AlertTypes::Note, QMessageBox::Information},
        {modGlobals::AlertTypes::Caution, QMessageBox::Warning}, {modGlobals::AlertTypes::NoIcon, QMessageBox::NoIcon},
        {modGlobals::AlertTypes::Question, QMessageBox::Question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        std::optional<QMessageBox::Icon> icon;
        bool pixmapNull = false;
        answerTheMessageBox(&icon, &pixmapNull);
        EXPECT_EQ(modGlobals::Alert(c.type, "Delete the picture?", "It cannot be undone.", "Delete", "", ""), 1);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(*icon, c.icon);
        EXPECT_EQ(pixmapNull, c.icon == QMessageBox::NoIcon);
    }
}

TEST(ModGlobalsDialog, MessageBoxShowsTheInformationIcon)
{
    struct Restore {
        platform::Prompter* old = platform::setPrompter(nullptr); // the program's own dialogs
        ~Restore() { platform::setPrompter(old); }
    } restore;
    std::optional<QMessageBox::Icon> icon;
    bool pixmapNull = true;
    answerTheMessageBox(&icon, &pixmapNull);
    modGlobals::MessageBox("Validation Error", "Invalid Margin");
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(*icon, QMessageBox::Information);
    EXPECT_FALSE(pixmapNull);
}

TEST_F(ModGlobalsTest, MessageBoxIsANoteWithOneButton)
{
    modGlobals::MessageBox("Validation Error", "Invalid Margin");
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    const platform::MessageDialogSpec& spec = prompter.dialogs[0];
    EXPECT_EQ(spec.icon, Icon::Note);
    EXPECT_EQ(spec.message, QStringLiteral("Validation Error"));
    EXPECT_EQ(spec.explanation, QStringLiteral("Invalid Margin"));
    EXPECT_FALSE(spec.cancelVisible);
    EXPECT_FALSE(spec.alternateVisible);
}

// A parent given is the window the box belongs to: modal within it; without
// one the box is modal for the whole program.
TEST_F(ModGlobalsTest, TheParentGivenIsTheBoxsWindow)
{
    QWidget window;
    modGlobals::MessageBox("Validation Error", "Invalid Margin", &window);
    modGlobals::Alert(modGlobals::AlertTypes::Question, "Save?", "", "Save", "Cancel", "Don't Save", &window);
    modGlobals::MessageBox("Validation Error", "Invalid Margin");
    ASSERT_EQ(prompter.dialogs.size(), 3u);
    EXPECT_EQ(prompter.dialogs[0].parent, &window);
    EXPECT_EQ(prompter.dialogs[1].parent, &window);
    EXPECT_EQ(prompter.dialogs[2].parent, nullptr);
}

TEST(ModGlobalsDialog, ABoxWithAParentIsModalWithinItsWindow)
{
    struct Restore {
        platform::Prompter* old = platform::setPrompter(nullptr); // the program's own dialogs
        ~Restore() { platform::setPrompter(old); }
    } restore;
    QWidget window;
    window.resize(400, 300);
    window.show();
    for (QWidget* parent : {&window, static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(parent ? "with a parent" : "without");
        std::optional<Qt::WindowModality> modality;
        QWidget* owner = &window; // anything but nullptr until seen
        onTheMessageBox([&](QMessageBox* box) {
            modality = box->windowModality();
            owner = box->parentWidget();
            box->accept();
        });
        modGlobals::MessageBox("Print failed", "The printer did not start.", parent);
        ASSERT_TRUE(modality.has_value());
        EXPECT_EQ(*modality, parent ? Qt::WindowModal : Qt::ApplicationModal);
        if (parent) {
            EXPECT_EQ(owner, parent);
        }
    }
}

namespace outer::inner {
struct CustomFailure : std::exception {};
} // namespace outer::inner

TEST(ModGlobals, TypeOfException)
{
    EXPECT_EQ(modGlobals::TypeOfException(nullptr), QString());
    const platform::NilObjectException nil(QStringLiteral("x"));
    EXPECT_EQ(modGlobals::TypeOfException(&nil), QStringLiteral("NilObjectException"));
    const std::runtime_error re("y");
    EXPECT_EQ(modGlobals::TypeOfException(&re), QStringLiteral("std.runtime_error"));
    const outer::inner::CustomFailure custom;
    EXPECT_EQ(modGlobals::TypeOfException(&custom), QStringLiteral("outer.inner.CustomFailure"));
}

TEST(PopupMenuTags, RowsCarryTagsAndSetFromTagSelectsTheFirstMatch)
{
    QComboBox menu;
    QSignalSpy changes(&menu, &QComboBox::currentIndexChanged);
    modPopupMenuExtends::SetFromTag(&menu, 1);
    EXPECT_EQ(menu.currentIndex(), -1);

    modPopupMenuExtends::AddRowAndTag(&menu, "five", qint64(5));
    modPopupMenuExtends::AddRowAndTag(&menu, "Default", QStringLiteral("Default"));
    modPopupMenuExtends::AddRowAndTag(&menu, "none", QVariant());
    modPopupMenuExtends::AddRowAndTag(&menu, "five again", 5);
    EXPECT_EQ(menu.count(), 4);
    EXPECT_EQ(menu.currentIndex(), -1);  // adding selects nothing
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(menu.itemData(2).isNull());

    struct Case { QVariant tag; int row; };
    const Case cases[] = {
        {qint64(5), 0},          {5, 0},         {5.0, 0},  {QStringLiteral("default"), 1}, {QStringLiteral("DEFAULT"), 1},
        {QVariant(), 2},         {QString(), 2}, {QStringLiteral("5"), 0}, {qint64(6), -1}, {QStringLiteral("Other"), -1},
    };
    for (const Case& c : cases) {
        menu.setCurrentIndex(1);
        modPopupMenuExtends::SetFromTag(&menu, c.tag);
        EXPECT_EQ(menu.currentIndex(), c.row) << c.tag.toString().toStdString();
    }
}

TEST(PopupMenuTags, MenuItemsCarryTags)
{
    QMenu menu;
    QAction* a = modPopupMenuExtends::AddRowAndTag(&menu, "First", qint64(7));
    QAction* b = modPopupMenuExtends::AddRowAndTag(&menu, "Second", QStringLiteral("tag"));
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0), a);
    EXPECT_EQ(menu.actions().at(1), b);
    EXPECT_EQ(a->text(), QStringLiteral("First"));
    EXPECT_EQ(a->data().toLongLong(), 7);
    EXPECT_EQ(b->data().toString(), QStringLiteral("tag"));
}
