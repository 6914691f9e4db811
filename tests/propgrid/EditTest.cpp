// Editing with real mouse and key events: clicks, double-clicks, the pop-up
// menu, the two editor windows, typing in place, Tab and completion.
#include "GridTestSupport.h"

#include "propgrid/ValueEditors.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

QStringList gLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gLog << message;
}

// Return ends an in-place edit through a queued call.
void pressReturn(QWidget* field)
{
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
}

class EditTest : public GridTest {
protected:
    PropertyListHeaderPtr h;
    void build(std::function<void()> rows)
    {
        h = header(QStringLiteral("General"));
        rows();
        grid->Reload();
        show();
    }
    int rowOf(const PropertyListChildPtr& c) const
    {
        for (int r = 0; r < grid->ListCount(); ++r)
            if (grid->RecordOf(grid->RowItem(r)) == c.get())
                return r;
        return -1;
    }
    QString cell(const PropertyListChildPtr& c) const { return grid->RowItem(rowOf(c))->text(1); }
    QVariant tag(const PropertyListChildPtr& c) const
    {
        return grid->RowItem(rowOf(c))->data(1, MarloxPropertyList::CellTagRole);
    }
};

TEST_F(EditTest, ClicksOnHeadersNamesAndValues)
{
    PropertyListChildPtr flag;
    build([&] { flag = row(h, QStringLiteral("Flag"), QStringLiteral("true"), PropertyType::Boolean); });
    click(0, 1);
    EXPECT_FALSE(grid->RowItem(0)->isExpanded());
    EXPECT_EQ(grid->ListIndex(), 0);
    click(0, 2);
    EXPECT_TRUE(grid->RowItem(0)->isExpanded());

    click(1, 0);  // the name only selects
    EXPECT_EQ(grid->ListIndex(), 1);
    EXPECT_EQ(flag->Value, QStringLiteral("true"));
    grid->setAutoEdit(false);
    click(1, 1);  // the value only selects without AutoEdit
    EXPECT_EQ(flag->Value, QStringLiteral("true"));
    click(1, 2);  // the button still acts
    EXPECT_EQ(flag->Value, QStringLiteral("false"));
    EXPECT_EQ(cell(flag), QStringLiteral("false"));
    grid->setAutoEdit(true);
    click(1, 1);
    EXPECT_EQ(flag->Value, QStringLiteral("true"));
    ASSERT_EQ(changes.rows.size(), 2);
    EXPECT_EQ(changes.rows.first(), flag.get());
    EXPECT_EQ(changes.tags, (QStringList{QString(), QString()}));
}

TEST_F(EditTest, FlagToggleReadsTheValueAsAFlag)
{
    struct Case { const char* before; const char* after; };
    const Case cases[] = {{"1", "true"}, {"TRUE", "false"}, {"yes", "false"}, {"y", "false"}, {"t", "false"},
                          {"", "true"}, {"0", "true"}};
    QList<PropertyListChildPtr> rows;
    build([&] {
        for (const Case& c : cases)
            rows << row(h, QString::fromLatin1(c.before), QString::fromLatin1(c.before), PropertyType::Boolean);
    });
    for (int i = 0; i < rows.size(); ++i) {
        click(rowOf(rows[i]), 2);
        EXPECT_EQ(rows[i]->Value, QString::fromLatin1(cases[i].after)) << cases[i].before;
    }
    EXPECT_EQ(changes.rows.size(), rows.size());
}

TEST_F(EditTest, ColourFileFolderAndPictureChoices)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture));
    const QString notPicture = dir.filePath(QStringLiteral("n.png"));
    QFile f(notPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();

    PropertyListChildPtr colour, file, folder, pic;
    build([&] {
        colour = row(h, QStringLiteral("Colour"), QStringLiteral("#ff0000"), PropertyType::Color);
        file = row(h, QStringLiteral("File"), notPicture, PropertyType::File);
        folder = row(h, QStringLiteral("Folder"), dir.path(), PropertyType::Folder);
        pic = row(h, QStringLiteral("Picture"), QStringLiteral("none"), PropertyType::Picture);
    });
    choosers->colors = {std::nullopt, QColor(255, 0, 0)};
    click(rowOf(colour), 2);  // cancelled
    EXPECT_EQ(colour->Value, QStringLiteral("#ff0000"));
    EXPECT_TRUE(changes.rows.isEmpty());
    EXPECT_EQ(choosers->lastInitial, QColor(255, 0, 0));
    click(rowOf(colour), 2);  // the same colour, in the written form
    EXPECT_EQ(colour->Value, QStringLiteral("#FF0000"));
    EXPECT_EQ(cell(colour), QStringLiteral("#FF0000"));
    EXPECT_EQ(tag(colour).toString(), QStringLiteral("#FF0000"));
    EXPECT_EQ(changes.rows.size(), 1);

    choosers->files = {picture};
    click(rowOf(file), 2);
    EXPECT_EQ(file->Value, picture);
    EXPECT_EQ(cell(file), picture);
    EXPECT_EQ(choosers->startFolders.last(), dir.path());

    choosers->folders = {dir.filePath(QStringLiteral("sub"))};
    click(rowOf(folder), 1);
    EXPECT_EQ(folder->Value, dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(choosers->startFolders.last(), dir.path());

    choosers->files = {notPicture, picture};
    click(rowOf(pic), 2);  // not a picture: nothing changes
    EXPECT_EQ(pic->Value, QStringLiteral("none"));
    click(rowOf(pic), 2);
    EXPECT_EQ(pic->Value, picture);
    EXPECT_EQ(pic->ValuePicture().size(), QSize(2, 2));
    EXPECT_EQ(tag(pic).value<QImage>().size(), QSize(2, 2));
    EXPECT_EQ(cell(pic), QStringLiteral("none"));  // the cell keeps its text
    EXPECT_EQ(changes.rows.size(), 4);
    EXPECT_EQ(choosers->prompts, (QStringList{"Please select a color", "Please select a color", "Select File...",
                                             "Select Folder...", "Select Picture...", "Select Picture..."}));

    // A double-click on a picture row opens nothing.
    click(rowOf(pic), 0);
    doubleClick(rowOf(pic), 0);
    EXPECT_EQ(choosers->prompts.size(), 6);
}

TEST_F(EditTest, PopupMenuOffersTheListItems)
{
    PropertyListChildPtr size, empty;
    build([&] {
        size = row(h, QStringLiteral("Size"), QStringLiteral("Small"), PropertyType::Popup,
                   {{QStringLiteral("Small"), 1}, {42, 2}, {QStringLiteral("Small"), 3}});
        empty = row(h, QStringLiteral("Empty"), QStringLiteral("x"), PropertyType::Popup);
    });
    QStringList offered;
    whenModal([&](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            offered << a->text();
            EXPECT_FALSE(a->isChecked());
        }
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    click(rowOf(size), 2);
    EXPECT_EQ(offered, (QStringList{"Small", "42", "Small"}));
    EXPECT_EQ(size->Value, QStringLiteral("42"));
    EXPECT_EQ(cell(size), QStringLiteral("42"));
    ASSERT_EQ(changes.tags.size(), 1);
    EXPECT_EQ(changes.tags.last(), QStringLiteral("2"));

    // Dismissed: nothing changes.
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    click(rowOf(size), 2);
    EXPECT_EQ(size->Value, QStringLiteral("42"));
    EXPECT_EQ(changes.tags.size(), 1);

    // Chosen by a double-click: the same value again still reports, without a tag.
    whenModal([](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
    });
    click(rowOf(size), 0);
    doubleClick(rowOf(size), 0);
    ASSERT_EQ(changes.tags.size(), 2);
    EXPECT_EQ(changes.tags.last(), QString());

    // No items: no menu.
    click(rowOf(empty), 2);
    EXPECT_EQ(empty->Value, QStringLiteral("x"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(EditTest, ListEditorFromAClick)
{
    PropertyListChildPtr fruit;
    build([&] {
        for (int i = 0; i < 3; ++i)
            row(h, QStringLiteral("Filler %1").arg(i), QString(), PropertyType::Plain);
        fruit = row(h, QStringLiteral("Fruit"), QStringLiteral("apple"), PropertyType::List,
                    {{QStringLiteral("Apple"), 1}, {QStringLiteral("Banana"), 7}, {QStringLiteral("apple"), 9}});
    });
    int selectedOnOpen = -2;
    QPoint openedAt;
    whenModal([&](QWidget* w) {
        auto* editor = qobject_cast<wndPLEditList*>(w);
        ASSERT_NE(editor, nullptr);
        selectedOnOpen = editor->lstValues()->currentRow();
        openedAt = editor->pos();
        QListWidget* list = editor->lstValues();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
    });
    click(rowOf(fruit), 2);
    EXPECT_EQ(selectedOnOpen, 2);  // the last item matching the value
    const QRect r = grid->visualItemRect(grid->RowItem(rowOf(fruit)));
    EXPECT_EQ(openedAt, QPoint(grid->mapToGlobal(QPoint(0, 0)).x() + int(grid->width() / 2.0 - 10),
                               grid->viewport()->mapToGlobal(QPoint(0, r.bottom() + 1)).y()));
    EXPECT_EQ(fruit->Value, QStringLiteral("Banana"));
    EXPECT_EQ(fruit->SelListTag, QStringLiteral("7"));
    EXPECT_EQ(cell(fruit), QStringLiteral("Banana"));
    ASSERT_EQ(changes.tags.size(), 1);
    EXPECT_EQ(changes.tags.last(), QStringLiteral("7"));

    // Escape keeps everything.
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    click(rowOf(fruit), 2);
    EXPECT_EQ(fruit->Value, QStringLiteral("Banana"));
    EXPECT_EQ(changes.tags.size(), 1);

    // Return on the selected item that is already the value: no event.
    whenModal([](QWidget* w) { QTest::keyClick(static_cast<wndPLEditList*>(w)->lstValues(), Qt::Key_Return); });
    click(rowOf(fruit), 2);
    EXPECT_EQ(changes.tags.size(), 1);

    // Switching away cancels.
    whenModal([](QWidget* w) {
        QTest::keyClick(static_cast<wndPLEditList*>(w)->lstValues(), Qt::Key_Up);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(w, &activate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w, &deactivate);
    });
    click(rowOf(fruit), 2);
    EXPECT_EQ(fruit->Value, QStringLiteral("Banana"));
    EXPECT_EQ(changes.tags.size(), 1);

    // From a double-click: another item, reported without a tag.
    whenModal([](QWidget* w) {
        QListWidget* list = static_cast<wndPLEditList*>(w)->lstValues();
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Enter);
    });
    click(rowOf(fruit), 0);
    doubleClick(rowOf(fruit), 0);
    EXPECT_EQ(fruit->Value, QStringLiteral("Apple"));
    EXPECT_EQ(fruit->SelListTag, QStringLiteral("1"));
    ASSERT_EQ(changes.tags.size(), 2);
    EXPECT_EQ(changes.tags.last(), QString());
}

TEST_F(EditTest, RowsRebuiltWhileAWindowIsOpen)
{
    PropertyListChildPtr fruit;
    build([&] {
        fruit = row(h, QStringLiteral("Fruit"), QStringLiteral("Apple"), PropertyType::List,
                    {{QStringLiteral("Apple"), 1}, {QStringLiteral("Banana"), 2}});
    });
    whenModal([this](QWidget* w) {
        grid->Headers.clear();
        grid->Reload();
        QListWidget* list = static_cast<wndPLEditList*>(w)->lstValues();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    click(1, 2);
    EXPECT_EQ(fruit->Value, QStringLiteral("Banana"));
    EXPECT_EQ(grid->ListCount(), 0);
    ASSERT_EQ(changes.rows.size(), 1);
    EXPECT_EQ(changes.rows.first(), fruit.get());
}

TEST_F(EditTest, ListEditorWithoutItemsOrMatch)
{
    auto row0 = std::make_shared<PropertyListChild>(QStringLiteral("x"), QStringLiteral("none"), 10, true);
    wndPLEditList empty(row0);
    EXPECT_EQ(empty.lstValues()->count(), 0);
    QTest::keyClick(empty.lstValues(), Qt::Key_Return);  // nothing to accept
    EXPECT_EQ(row0->Value, QStringLiteral("none"));
    row0->ListItems = {{QStringLiteral("a"), 1}};
    wndPLEditList unmatched(row0);
    EXPECT_TRUE(unmatched.lstValues()->selectedItems().isEmpty());
    EXPECT_THROW(wndPLEditList(nullptr), std::invalid_argument);
    EXPECT_THROW(wndPLEditString(nullptr), std::invalid_argument);
}

TEST_F(EditTest, StringEditorKeys)
{
    PropertyListChildPtr notes;
    build([&] { notes = row(h, QStringLiteral("Notes"), QStringLiteral("one"), PropertyType::MultiLine); });
    whenModal([](QWidget* w) {
        QPlainTextEdit* field = static_cast<wndPLEditString*>(w)->EditField1();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Return);  // a line break
        QTest::keyClicks(field, QStringLiteral("two"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    });
    click(rowOf(notes), 2);
    EXPECT_EQ(notes->Value, QStringLiteral("one\ntwo"));
    EXPECT_EQ(cell(notes), QStringLiteral("one\ntwo"));
    ASSERT_EQ(changes.rows.size(), 1);

    // Escape cancels; the change is still reported.
    whenModal([](QWidget* w) {
        QPlainTextEdit* field = static_cast<wndPLEditString*>(w)->EditField1();
        QTest::keyClicks(field, QStringLiteral("lost"));
        QTest::keyClick(field, Qt::Key_Escape);
    });
    click(rowOf(notes), 0);
    doubleClick(rowOf(notes), 0);
    EXPECT_EQ(notes->Value, QStringLiteral("one\ntwo"));
    EXPECT_EQ(changes.rows.size(), 2);

    // Enter accepts too.
    whenModal([](QWidget* w) {
        QPlainTextEdit* field = static_cast<wndPLEditString*>(w)->EditField1();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("three"));
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    });
    click(rowOf(notes), 2);
    EXPECT_EQ(notes->Value, QStringLiteral("three"));
}

TEST_F(EditTest, TypingInPlace)
{
    PropertyListChildPtr title, count;
    build([&] {
        title = row(h, QStringLiteral("Title"), QStringLiteral("Red"), PropertyType::Text);
        count = row(h, QStringLiteral("Count"), QStringLiteral("10"), PropertyType::Integer);
    });
    click(rowOf(title), 1);
    QLineEdit* field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Red"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Blue sky"));
    pressReturn(field);
    EXPECT_EQ(title->Value, QStringLiteral("Blue sky"));
    EXPECT_EQ(cell(title), QStringLiteral("Blue sky"));
    EXPECT_EQ(tag(title).toString(), QStringLiteral("Red"));
    ASSERT_EQ(changes.rows.size(), 1);
    EXPECT_EQ(changes.rows.first(), title.get());

    // An integer row takes digits, the four signs, a point and a comma only.
    click(rowOf(count), 1);
    field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("4a 2x"));
    QTest::keyClick(field, Qt::Key_Escape);  // dropped too
    EXPECT_EQ(field->text(), QStringLiteral("42"));
    pressReturn(field);
    EXPECT_EQ(count->Value, QStringLiteral("42"));
    EXPECT_EQ(tag(count).toString(), QStringLiteral("42"));
    EXPECT_EQ(changes.rows.size(), 2);

    // An expression, an empty text or a number with a fraction is put back:
    // shown as typed, never read as the digits without their separator.
    for (const QString& typed : {QStringLiteral("12+3"), QString(), QStringLiteral("2.5"), QStringLiteral("2,5")}) {
        click(rowOf(count), 1);
        field = grid->ActiveCell();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->text(), typed);
        pressReturn(field);
        EXPECT_EQ(count->Value, QStringLiteral("42"));
        EXPECT_EQ(cell(count), QStringLiteral("42"));
    }
    click(rowOf(count), 1);
    field = grid->ActiveCell();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("007"));
    pressReturn(field);
    EXPECT_EQ(count->Value, QStringLiteral("007"));
    EXPECT_EQ(changes.rows.size(), 3);
}

TEST_F(EditTest, TheFieldTakesTheValueStyleInBlack)
{
    PropertyListChildPtr title;
    build([&] { title = row(h, QStringLiteral("Title"), QStringLiteral("x"), PropertyType::Text); });
    click(rowOf(title), 1);
    ASSERT_NE(grid->ActiveCell(), nullptr);
    EXPECT_EQ(grid->ActiveCell()->font().family(), QStringLiteral("Helvetica"));
    EXPECT_FALSE(grid->ActiveCell()->font().bold());
    pressReturn(grid->ActiveCell());

    grid->LockUpdate();
    grid->setCustomStyle(true);
    grid->setValueBold(true);
    grid->setValueItalic(true);
    grid->setValueTextSize(17);
    grid->setValueTextColor(Qt::red);
    grid->UnlockUpdate();
    click(rowOf(title), 1);
    QLineEdit* field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->font().bold());
    EXPECT_TRUE(field->font().italic());
    EXPECT_EQ(field->font().pointSize(), 17);
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(EditTest, CheckBoxCellStoresItsState)
{
    PropertyListChildPtr flag;
    build([&] { flag = row(h, QStringLiteral("Flag"), QStringLiteral("False"), PropertyType::Plain); });
    QTreeWidgetItem* item = grid->RowItem(rowOf(flag));
    item->setData(2, MarloxPropertyList::CellTypeRole, int(MarloxPropertyList::TypeCheckBox));
    item->setCheckState(2, Qt::Checked);
    EXPECT_EQ(item->text(1), QStringLiteral("True"));
    EXPECT_EQ(flag->Value, QStringLiteral("True"));
    ASSERT_EQ(changes.rows.size(), 1);
    EXPECT_EQ(changes.tags.first(), QString());
}

TEST_F(EditTest, AnEditStoresIntoItsOwnRecord)
{
    PropertyListChildPtr first, second;
    build([&] {
        first = row(h, QStringLiteral("Title"), QStringLiteral("Alpha"), PropertyType::Text);
        auto more = header(QStringLiteral("More"));
        second = row(more, QStringLiteral("Title"), QStringLiteral("Beta"), PropertyType::Text);
    });
    grid->Reload();
    for (const QString& typed : {QStringLiteral("Gamma"), QStringLiteral("Beta")}) {
        click(rowOf(first), 1);
        QLineEdit* field = grid->ActiveCell();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, typed);
        pressReturn(field);
        EXPECT_EQ(first->Value, typed);
        EXPECT_EQ(second->Value, QStringLiteral("Beta"));
    }
}

TEST_F(EditTest, TabMovesTheEditingOn)
{
    PropertyListChildPtr a, flag, b, last;
    build([&] {
        a = row(h, QStringLiteral("A"), QStringLiteral("a"), PropertyType::Text);
        flag = row(h, QStringLiteral("Flag"), QStringLiteral("true"), PropertyType::Boolean);
        auto second = header(QStringLiteral("Second"));
        b = row(second, QStringLiteral("B"), QStringLiteral("1"), PropertyType::Integer);
        last = row(second, QStringLiteral("Last"), QStringLiteral("z"), PropertyType::Text);
    });
    // rows: 0 General, 1 A, 2 Flag, 3 Second, 4 B, 5 Last
    grid->setFocus();
    grid->RowItem(1)->setSelected(true);
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->ListIndex(), 2);  // a flag row: selected, no field
    EXPECT_EQ(grid->ActiveCell(), nullptr);
    QTest::keyClick(grid.get(), Qt::Key_Tab);  // over the header
    EXPECT_EQ(grid->ListIndex(), 4);
    QLineEdit* field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("5"));
    QTest::keyClick(field, Qt::Key_Tab);  // the second-last row while editing: consumed, nothing moves
    EXPECT_EQ(grid->ListIndex(), 4);
    ASSERT_EQ(grid->ActiveCell(), field);
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    pressReturn(field);
    EXPECT_EQ(b->Value, QStringLiteral("5"));
    click(rowOf(last), 1);
    field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("z"));
    QTest::keyClick(field, Qt::Key_Tab);  // the last row: consumed, nothing moves
    EXPECT_EQ(grid->ListIndex(), 5);
    if (grid->ActiveCell())
        pressReturn(grid->ActiveCell());
    // From the field on an earlier row, Tab stores and moves on.
    click(rowOf(a), 1);
    field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("q"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(a->Value, QStringLiteral("q"));
    EXPECT_EQ(grid->ListIndex(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->ActiveCell() == nullptr; }, 1000)); // a flag row opens no field

    // From the list on the second-last row.
    grid->setFocus();
    grid->clearSelection();
    grid->RowItem(4)->setSelected(true);
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->ListIndex(), 5);
    ASSERT_NE(grid->ActiveCell(), nullptr);
    pressReturn(grid->ActiveCell());
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Tab);  // last row selected: stays, focus stays
    EXPECT_EQ(grid->ListIndex(), 5);
    EXPECT_TRUE(grid->hasFocus() || grid->ActiveCell() == nullptr);

    // No selection: the first row after it is a header, so Tab lands on A.
    grid->clearSelection();
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->ListIndex(), 1);
}

TEST_F(EditTest, CompletionWithBackspace)
{
    PropertyListChildPtr fruit;
    build([&] {
        fruit = row(h, QStringLiteral("Fruit"), QString(), PropertyType::Text,
                    {{QStringLiteral("Banana"), 1}, {QStringLiteral("apple"), 2}, {QStringLiteral("Apricot"), 3}});
    });
    click(rowOf(fruit), 1);
    QLineEdit* field = grid->ActiveCell();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("AP"));
    EXPECT_EQ(field->text(), QStringLiteral("apple"));
    EXPECT_EQ(field->selectionStart(), 2);
    EXPECT_EQ(field->selectedText(), QStringLiteral("ple"));
    // Backspace takes the proposal away and leaves the prefix.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("ap"));
    QTest::keyClicks(field, QStringLiteral("r"));
    EXPECT_EQ(field->text(), QStringLiteral("Apricot"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("icot"));
    QTest::keyClick(field, Qt::Key_Backspace);  // the proposal
    QTest::keyClick(field, Qt::Key_Backspace);  // and one typed letter, in the item's case
    EXPECT_EQ(field->text(), QStringLiteral("Ap"));
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(field->text(), QStringLiteral("Apx"));  // no item begins so
    pressReturn(field);
    EXPECT_EQ(fruit->Value, QStringLiteral("Apx"));
}

TEST_F(EditTest, DoubleClicks)
{
    PropertyListChildPtr flag, title;
    build([&] {
        flag = row(h, QStringLiteral("Flag"), QStringLiteral("true"), PropertyType::Boolean);
        title = row(h, QStringLiteral("Title"), QStringLiteral("t"), PropertyType::Plain);
    });
    doubleClick(0, 0);  // a header neither opens nor closes
    EXPECT_TRUE(grid->RowItem(0)->isExpanded());

    click(rowOf(flag), 0);
    doubleClick(rowOf(flag), 0);
    EXPECT_EQ(flag->Value, QStringLiteral("false"));
    EXPECT_EQ(cell(flag), QStringLiteral("false"));
    doubleClick(rowOf(flag), 0);
    EXPECT_EQ(flag->Value, QStringLiteral("true"));
    EXPECT_EQ(changes.rows.size(), 2);
    EXPECT_EQ(changes.tags, (QStringList{QString(), QString()}));

    // A text row becomes editable; nothing else happens.
    title->Type = PropertyType::Text;
    grid->RowItem(rowOf(title))->setData(0, MarloxPropertyList::CellTagRole, QStringLiteral("1"));
    grid->RowItem(rowOf(title))->setData(1, MarloxPropertyList::CellTypeRole, 0);
    click(rowOf(title), 0);
    doubleClick(rowOf(title), 0);
    EXPECT_EQ(grid->RowItem(rowOf(title))->data(1, MarloxPropertyList::CellTypeRole).toInt(),
              MarloxPropertyList::TypeEditable);
    EXPECT_EQ(grid->ActiveCell(), nullptr);
    EXPECT_EQ(changes.rows.size(), 2);

    // Without a selection: one log line.
    grid->clearSelection();
    gLog.clear();
    QtMessageHandler old = qInstallMessageHandler(captureLog);
    grid->RowItem(0)->setSelected(false);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, grid->viewport()->height() - 5),
                    grid->viewport()->mapToGlobal(QPointF(5, grid->viewport()->height() - 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &dbl);
    qInstallMessageHandler(old);
    ASSERT_EQ(gLog.size(), 1);
    EXPECT_TRUE(gLog.first().startsWith(QStringLiteral("[0 - NilObjectException] ")));
}

}  // namespace
