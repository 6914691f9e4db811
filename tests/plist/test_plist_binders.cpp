#include "PlistTestUtil.h"
#include "plist/plistUi.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using plisttest::EmptyPlist;

namespace {

template <typename W>
std::unique_ptr<W> named(const char* name)
{
    auto w = std::make_unique<W>();
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QStringList rows(const QTreeWidget& tree)
{
    QStringList out;
    for (int r = 0; r < tree.topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < tree.columnCount(); ++c)
            cells << tree.topLevelItem(r)->text(c);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

TEST(PlistBinders, SimpleControls)
{
    EmptyPlist f;
    plistDict& n = f.root();
    auto box = named<QCheckBox>("chkOn");
    box->setChecked(true);
    n.SetCheckbox(box.get());
    EXPECT_EQ(n.GetType(QStringLiteral("chkOn")), QStringLiteral("boolean"));
    auto other = named<QCheckBox>("chkOn");
    n.GetCheckbox(other.get());
    EXPECT_TRUE(other->isChecked());

    auto fresh = named<QCheckBox>("chkNew");
    n.GetCheckbox(fresh.get());
    EXPECT_FALSE(fresh->isChecked());
    EXPECT_EQ(n.values.Value(QStringLiteral("chkNew")).toString(), QStringLiteral("false"));

    // An exclusive radio button is unchecked from a stored false.
    auto radio = named<QRadioButton>("optA");
    radio->setChecked(true);
    n.SetBoolean(QStringLiteral("optA"), false);
    n.GetRadio(radio.get());
    EXPECT_FALSE(radio->isChecked());

    auto field = named<QLineEdit>("txtNote");
    field->setText(QStringLiteral("hello"));
    n.SetEditField(field.get());
    auto label = named<QLabel>("TXTNOTE");
    n.GetStaticText(label.get());
    EXPECT_EQ(label->text(), QStringLiteral("hello"));

    // A wrong type: the getter's fallback and its error.
    n.SetString(QStringLiteral("chkText"), QStringLiteral("x"));
    auto mismatched = named<QCheckBox>("chkText");
    mismatched->setChecked(true);
    n.GetCheckbox(mismatched.get());
    EXPECT_FALSE(mismatched->isChecked());
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Type Mismatch: chkText is a string"));

    EXPECT_THROW(n.SetCheckbox(nullptr), platform::NilObjectException);
}

TEST(PlistBinders, PopupMenus)
{
    EmptyPlist f;
    plistDict& n = f.root();
    auto popup = named<QComboBox>("popJobs");
    popup->addItems({QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")});
    popup->setCurrentIndex(1);
    n.SetPopup(popup.get());
    plistDict* entry = n.child(QStringLiteral("popJobs.0"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetString(QStringLiteral("default")), QStringLiteral("B"));
    QStringList elements;
    entry->GetList(QStringLiteral("elements"), elements, 0);
    EXPECT_EQ(elements, (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")}));

    auto selecting = named<QComboBox>("popJobs");
    n.GetPopup(selecting.get(), true);
    EXPECT_EQ(selecting->count(), 3);
    EXPECT_EQ(selecting->currentIndex(), 1);
    auto plain = named<QComboBox>("popJobs");
    n.GetPopup(plain.get(), false);
    EXPECT_EQ(plain->count(), 3);
    EXPECT_EQ(plain->currentIndex(), -1);

    // Case is ignored, and of two matches the later one stays selected.
    entry->SetString(QStringLiteral("default"), QStringLiteral("b"));
    entry->child(QStringLiteral("elements"))->AppendString(QStringLiteral("b"));
    auto twice = named<QComboBox>("popJobs");
    n.GetPopup(twice.get(), true);
    EXPECT_EQ(twice->currentIndex(), 3);

    // Storing again replaces the entry whole; the index is part of the key.
    entry->SetString(QStringLiteral("extra"), QStringLiteral("gone"));
    n.SetPopup(popup.get());
    EXPECT_FALSE(n.child(QStringLiteral("popJobs.0"))->Exists(QStringLiteral("extra")));
    auto second = named<QComboBox>("popJobs");
    second->setProperty(kPlistControlIndexProperty, 2);
    n.SetPopup(second.get());
    EXPECT_TRUE(n.Exists(QStringLiteral("popJobs.2")));
    EXPECT_EQ(n.child(QStringLiteral("popJobs.2"))->GetString(QStringLiteral("default")), QString());
}

TEST(PlistBinders, ListBoxes)
{
    EmptyPlist f;
    plistDict& n = f.root();
    auto tree = named<QTreeWidget>("lstJobs");
    tree->setColumnCount(3);
    new QTreeWidgetItem(tree.get(), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
    auto* second = new QTreeWidgetItem(tree.get(), {QStringLiteral("x"), QStringLiteral("b2"), QStringLiteral("b3")});
    tree->setCurrentItem(second);
    n.SetListbox(tree.get());
    EXPECT_EQ(n.child(QStringLiteral("lstJobs.0"))->GetString(QStringLiteral("default")), QStringLiteral("x"));

    for (int columns : {3, 2, 4}) {
        SCOPED_TRACE(columns);
        auto into = named<QTreeWidget>("lstJobs");
        into->setColumnCount(columns);
        n.GetListbox(into.get(), true);
        ASSERT_EQ(into->topLevelItemCount(), 2);
        EXPECT_EQ(into->currentItem(), into->topLevelItem(1));
        const QStringList expected = columns == 3   ? QStringList{QStringLiteral("a1|a2|a3"), QStringLiteral("x|b2|b3")}
                                     : columns == 2 ? QStringList{QStringLiteral("a1|a2"), QStringLiteral("x|b2")}
                                                    : QStringList{QStringLiteral("a1|a2|a3|"), QStringLiteral("x|b2|b3|")};
        EXPECT_EQ(rows(*into), expected);
    }

    // Several columns read into one: an empty row per element, with the error.
    auto single = named<QTreeWidget>("lstJobs");
    n.GetListbox(single.get(), false);
    EXPECT_EQ(rows(*single), (QStringList{QString(), QString()}));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Key 1 does not exist"));

    // One column read into two: one empty row, then the nil-object failure.
    auto oneColumn = named<QTreeWidget>("lstOne");
    new QTreeWidgetItem(oneColumn.get(), {QStringLiteral("r")});
    n.SetListbox(oneColumn.get());
    auto twoColumns = named<QTreeWidget>("lstOne");
    twoColumns->setColumnCount(2);
    EXPECT_THROW(n.GetListbox(twoColumns.get(), false), platform::NilObjectException);
    EXPECT_EQ(twoColumns->topLevelItemCount(), 1);

    // Nothing stored and an empty list box: an empty entry, no rows.
    auto empty = named<QTreeWidget>("lstEmpty");
    n.GetListbox(empty.get(), true);
    plistDict* entry = n.child(QStringLiteral("lstEmpty.0"));
    EXPECT_EQ(entry->GetString(QStringLiteral("default")), QString());
    EXPECT_EQ(entry->child(QStringLiteral("elements"))->count(), 0);
    EXPECT_EQ(empty->topLevelItemCount(), 0);
}

TEST(PlistBinders, Windows)
{
    EmptyPlist f;
    plistDict& n = f.root();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Entries"));
    window.setGeometry(10, 20, 300, 200);
    n.GetWindow(QStringLiteral("main"), &window); // nothing stored: the window's state is stored and kept
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
    plistDict* pos = n.child(QStringLiteral("main"))->child(QStringLiteral("WindowPos"));
    EXPECT_EQ(pos->GetInteger(QStringLiteral("width")), 300);

    n.child(QStringLiteral("main"))->SetString(QStringLiteral("extra"), QStringLiteral("stays"));
    window.setWindowTitle(QStringLiteral("Renamed"));
    n.SetWindow(QStringLiteral("main"), &window);
    EXPECT_EQ(n.child(QStringLiteral("main"))->GetString(QStringLiteral("extra")), QStringLiteral("stays"));

    pos->SetInteger(QStringLiteral("left"), 50);
    pos->Remove(QStringLiteral("height"));
    QWidget other;
    n.GetWindow(QStringLiteral("main"), &other);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Renamed"));
    EXPECT_EQ(other.geometry().left(), 50);
    EXPECT_EQ(pos->GetType(QStringLiteral("height")), QStringLiteral("integer"));

    EXPECT_THROW(n.SetWindow(QStringLiteral("none"), nullptr), platform::NilObjectException);
    EXPECT_EQ(n.GetType(QStringLiteral("none")), QStringLiteral("dict"));

    plistDict* windows = (n.AddArray(QStringLiteral("windows")), n.child(QStringLiteral("windows")));
    windows->AppendWindow(&window);
    plistDict* element = windows->index(0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetString(QStringLiteral("windowName")), QStringLiteral("Renamed"));
    EXPECT_EQ(element->child(QStringLiteral("WindowPos"))->GetInteger(QStringLiteral("top")), 20);

    // A list box appended to an array is keyed by its name, and numbering goes on.
    auto tree = named<QTreeWidget>("lst");
    windows->AppendListbox(tree.get());
    EXPECT_TRUE(windows->Exists(QStringLiteral("lst.0")));
    windows->AppendString(QStringLiteral("after"));
    EXPECT_EQ(windows->GetString(QStringLiteral("2")), QStringLiteral("after"));
}
