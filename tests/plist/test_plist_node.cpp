#include "PlistTestUtil.h"
#include "TestSupport.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using plisttest::EmptyPlist;
using plisttest::loadNode;
using plisttest::writeNode;

namespace {

QString keysOf(plistDict& node)
{
    QStringList keys;
    for (const QVariant& k : node.types.Keys())
        keys << k.toString() + u'=' + node.types.Value(k).toString() + u':'
                    + node.values.Lookup(k, QStringLiteral("-")).toString();
    return keys.join(u' ');
}

plistDict* addArray(plistDict& node, const QString& key)
{
    node.AddArray(key);
    return node.child(key);
}

struct Probe : plistDict {
    using plistDict::CheckType;
};

} // namespace

TEST(PlistNode, NewNodeAndCursorOnEmptyNode)
{
    plistDict node;
    EXPECT_EQ(node.count(), 0);
    EXPECT_EQ(node.indexOf, -1);
    EXPECT_EQ(node.CurrentKey(), QString());
    EXPECT_TRUE(node.eof);
    EXPECT_EQ(node.currentIndex, 0);
    node.MoveLast();
    EXPECT_EQ(node.currentIndex, -1);
    EXPECT_THROW(node.CurrentKey(), platform::OutOfBoundsException);
    node.MoveFirst();
    EXPECT_EQ(node.CurrentKey(), QString());
    EXPECT_TRUE(node.eof);
}

TEST(PlistNode, CursorWalksKeysInOrder)
{
    plistDict node;
    node.SetString(QStringLiteral("b"), QStringLiteral("1"));
    node.SetString(QStringLiteral("a"), QStringLiteral("2"));
    node.AddChild(QStringLiteral("c"));
    QStringList seen;
    node.MoveFirst();
    for (int i = 0; i < 3; ++i) {
        seen << node.CurrentKey();
        node.MoveNext();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(node.eof);
    EXPECT_EQ(node.currentIndex, 0);
    node.MoveLast();
    EXPECT_EQ(node.currentIndex, 2);
    EXPECT_TRUE(node.eof);
}

TEST(PlistNode, AppendingToAnArray)
{
    plistDict array;
    array.isArray = true;
    array.AppendString(QStringLiteral("x"));
    array.AppendInteger(5);
    array.AppendBoolean(true);
    EXPECT_EQ(keysOf(array), QStringLiteral("0=string:x 1=integer:5 2=boolean:true"));
    EXPECT_EQ(array.indexOf, 2);

    array.AppendInteger(-7);
    array.AppendColor(plistColor{1, 2, 3});
    array.AppendDate(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    array.AppendDate(QDateTime(QDate(999, 1, 2), QTime(3, 4, 5)));
    array.AppendDouble(2.5);
    array.AppendData(QStringLiteral("QUJD"));
    EXPECT_EQ(keysOf(array), QStringLiteral("0=string:x 1=integer:5 2=boolean:true 3=integer:-7 4=string:010203 "
                                            "5=date:2024-03-05T07:08:09Z 6=date:999-01-02T03:04:05Z 7=real:2.5 "
                                            "8=data:QUJD"));
    EXPECT_THROW(array.AppendDate(QDateTime()), platform::NilObjectException);
    EXPECT_EQ(array.count(), 9);

    // A keyed child counts as an entry; numbering goes on from the count.
    plistDict two;
    two.isArray = true;
    two.AppendString(QStringLiteral("a"));
    two.AppendString(QStringLiteral("b"));
    two.AddChild(QStringLiteral("keyed"));
    two.AppendDict();
    EXPECT_TRUE(two.Exists(QStringLiteral("3")));
    ASSERT_NE(two.index(3), nullptr);
    EXPECT_EQ(two.index(3)->name, QStringLiteral("3"));
    EXPECT_EQ(two.index(0), nullptr); // a leaf is no child
}

TEST(PlistNode, AppendListClampsItsRange)
{
    const QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    plistDict array;
    array.isArray = true;
    array.AppendList(list, 5, 1);  // start beyond the list: from 0
    array.AppendList(list, 0, 10); // end beyond the list: to the last
    array.AppendList(list, 2, 1);  // end below start: empty
    EXPECT_EQ(keysOf(*array.index(0)), QStringLiteral("0=string:a 1=string:b"));
    EXPECT_EQ(keysOf(*array.index(1)), QStringLiteral("0=string:a 1=string:b 2=string:c"));
    EXPECT_EQ(array.index(2)->count(), 0);
    EXPECT_THROW(array.AppendList(list, -1, 1), platform::OutOfBoundsException);
    EXPECT_EQ(array.count(), 4); // the new, empty element stays
}

TEST(PlistNode, AppendingToADictIsRefused)
{
    EmptyPlist f;
    plistDict& root = f.root();
    const std::function<void()> appends[] = {
        [&] { root.AppendArray(); },
        [&] { root.AppendDict(); },
        [&] { root.AppendBoolean(true); },
        [&] { root.AppendColor({}); },
        [&] { root.AppendData(QStringLiteral("d")); },
        [&] { root.AppendDate(QDateTime::currentDateTime()); },
        [&] { root.AppendDouble(1); },
        [&] { root.AppendInteger(1); },
        [&] { root.AppendString(QStringLiteral("s")); },
        [&] { root.AppendList({QStringLiteral("s")}, 0, 0); },
    };
    for (const auto& append : appends) {
        f.file->error = false;
        append();
        EXPECT_TRUE(f.file->error);
        EXPECT_EQ(f.file->errorMessage, QStringLiteral("root is not an array"));
    }
    EXPECT_EQ(root.count(), 0);
}

TEST(PlistNode, AddingChildrenAndLookingThemUp)
{
    EmptyPlist f;
    plistDict& root = f.root();
    root.AddChild(QStringLiteral("hooks"));
    root.AddChild(QStringLiteral("Hooks"));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Child exists: Hooks already exists"));
    EXPECT_FALSE(root.AddArray(QStringLiteral("HOOKS")));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Array exists: HOOKS already exists"));
    EXPECT_TRUE(root.AddArray(QStringLiteral("list")));
    EXPECT_FALSE(f.file->error);

    plistDict* settings = root.child(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(root.GetType(QStringLiteral("settings")), QStringLiteral("dict"));
    EXPECT_EQ(root.count(), 3);
    EXPECT_EQ(root.child(QStringLiteral("SETTINGS")), settings);
    EXPECT_EQ(settings->parent, &root);
    EXPECT_TRUE(root.child(QStringLiteral("list"))->isArray);
    EXPECT_FALSE(root.searched.Value(QStringLiteral("settings")).toBool());

    root.SetString(QStringLiteral("name"), QStringLiteral("n"));
    EXPECT_EQ(root.child(QStringLiteral("name")), nullptr);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Child exists: name already exists"));
}

TEST(PlistNode, TypeChecksAndHelpers)
{
    EmptyPlist f;
    Probe probe;
    probe.Load(nullptr, QStringLiteral("settings"), false, nullptr, f.file.get(), false);
    probe.SetString(QStringLiteral("s"), QStringLiteral("v"));
    probe.AddChild(QStringLiteral("d"));

    f.file->error = true;
    EXPECT_EQ(probe.CheckType(QStringLiteral("missing"), QStringLiteral("string")), 2);
    EXPECT_FALSE(f.file->error);
    EXPECT_EQ(probe.CheckType(QStringLiteral("S"), QStringLiteral("STRING")), 1);
    EXPECT_EQ(probe.CheckType(QStringLiteral("s"), QStringLiteral("integer")), 0);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Type Mismatch: s is a string"));

    f.file->error = false;
    EXPECT_TRUE(probe.TypeOK(QStringLiteral("s")));
    EXPECT_FALSE(f.file->error);
    EXPECT_FALSE(probe.TypeOK(QStringLiteral("d")));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Illegal Type: d is a dict"));
    EXPECT_THROW(probe.TypeOK(QStringLiteral("missing")), platform::KeyNotFoundException);
    EXPECT_TRUE(probe.Exists(QStringLiteral("D")));

    EXPECT_EQ(plistDict::StripAll(QStringLiteral("\t\t<key>a</key>")), QStringLiteral("<key>a</key>"));
    EXPECT_EQ(plistDict::StripAll(QStringLiteral("  <key>")), QStringLiteral("  <key>"));
    EXPECT_EQ(plistDict::StripAll(QStringLiteral("\t\r\n")), QString());
    EXPECT_EQ(plistDict::MakeTwo(0), QStringLiteral("00"));
    EXPECT_EQ(plistDict::MakeTwo(9), QStringLiteral("09"));
    EXPECT_EQ(plistDict::MakeTwo(10), QStringLiteral("10"));
    EXPECT_EQ(plistDict::MakeTwo(123), QStringLiteral("123"));
    EXPECT_EQ(plistDict::BracketsToCode(QStringLiteral("a<b>&\"")), QStringLiteral("a&lt;b&gt;&\""));
    EXPECT_EQ(plistDict::BracketsToCode(QStringLiteral("&lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(plistDict::CodeToBrackets(QStringLiteral("&lt;&GT;&amp;")), QStringLiteral("<>&amp;"));
}

TEST(PlistNode, ErrorsShowInAMessageBoxOnlyInDebugMode)
{
    testsupport::RecordingPrompter prompter;
    EmptyPlist f;
    f.root().AppendString(QStringLiteral("x"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    f.file->debug = true;
    f.root().AppendString(QStringLiteral("x"));
    f.root().SetError(false, QStringLiteral("quiet")); // clearing shows nothing
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("root is not an array")});
    EXPECT_EQ(prompter.messageIcons().first(), platform::MessageDialogSpec::Icon::Caution);

    plistDict orphan; // no file object: nothing recorded, nothing shown
    orphan.SetError(true, QStringLiteral("lost"));
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST(PlistNode, Paths)
{
    EmptyPlist f;
    plistDict* a = f.root().child(QStringLiteral("a"));
    plistDict* b = a->child(QStringLiteral("b"));
    EXPECT_EQ(b->AbsolutePath(), QStringLiteral(":root:a:b"));
    plistDict* x = a->child(QStringLiteral("Root"))->child(QStringLiteral("x"));
    EXPECT_EQ(x->AbsolutePath(), QStringLiteral(":root:x"));
    EXPECT_THROW(f.root().AbsolutePath(), platform::NilObjectException);
    plistDict lone;
    EXPECT_THROW(lone.AbsolutePath(), platform::NilObjectException);
}

TEST(PlistNode, RemoveByKey)
{
    auto root = loadNode(QStringLiteral("<key>name</key>\n<string>n</string>\n<key>settings</key>\n<dict>\n"
                                        "<key>inner</key>\n<dict>\n<key>v</key>\n<true/>\n</dict>\n</dict>\n"
                                        "<key>42</key>\n<string>numeric key</string>\n<key>z</key>\n<integer>1</integer>\n"
                                        "</dict>\n"));
    root->Remove(QStringLiteral("NAME"));
    EXPECT_FALSE(root->Exists(QStringLiteral("name")));
    EXPECT_FALSE(root->values.HasKey(QStringLiteral("name")));
    root->Remove(QStringLiteral("settings"));
    EXPECT_FALSE(root->Exists(QStringLiteral("settings")));
    // The subtree is gone: a new child of that name starts empty.
    EXPECT_EQ(root->child(QStringLiteral("settings"))->count(), 0);
    // A key that looks like a number is a key.
    root->Remove(QStringLiteral("42"));
    EXPECT_FALSE(root->Exists(QStringLiteral("42")));
    EXPECT_EQ(keysOf(*root), QStringLiteral("z=integer:1 settings=dict:-"));
    EXPECT_THROW(root->Remove(QStringLiteral("missing")), platform::KeyNotFoundException);
}

TEST(PlistNode, RemoveAtRenumbersTheLaterElements)
{
    EmptyPlist f;
    plistDict* strings = addArray(f.root(), QStringLiteral("s"));
    for (const char* s : {"a", "b", "c"})
        strings->AppendString(QString::fromLatin1(s));
    strings->RemoveAt(0);
    EXPECT_EQ(keysOf(*strings), QStringLiteral("0=string:b 1=string:c"));

    plistDict* dicts = addArray(f.root(), QStringLiteral("d"));
    for (int i = 0; i < 3; ++i) {
        dicts->AppendDict();
        dicts->index(i)->SetInteger(QStringLiteral("n"), i);
    }
    dicts->RemoveAt(0);
    ASSERT_EQ(dicts->count(), 2);
    EXPECT_EQ(dicts->index(0)->GetInteger(QStringLiteral("n")), 1);
    EXPECT_EQ(dicts->index(1)->GetInteger(QStringLiteral("n")), 2);
    EXPECT_EQ(dicts->index(1)->name, QStringLiteral("1"));
    EXPECT_EQ(dicts->index(2), nullptr);

    plistDict* mixed = addArray(f.root(), QStringLiteral("m"));
    mixed->AppendString(QStringLiteral("first"));
    mixed->AppendDict();
    mixed->index(1)->SetString(QStringLiteral("gone"), QStringLiteral("x"));
    mixed->AppendString(QStringLiteral("last"));
    mixed->RemoveAt(1);
    EXPECT_EQ(keysOf(*mixed), QStringLiteral("0=string:first 1=string:last"));
    EXPECT_EQ(mixed->index(1), nullptr);
    EXPECT_EQ(writeNode(*mixed, 0), QStringLiteral("<string>first</string>\n<string>last</string>\n"));

    for (qint64 bad : {qint64(2), qint64(-1)}) {
        f.file->error = false;
        mixed->RemoveAt(bad);
        EXPECT_EQ(f.file->errorMessage, QStringLiteral("Subscript out of range"));
    }
    EXPECT_EQ(mixed->count(), 2);

    plistDict* settings = f.root().child(QStringLiteral("settings"));
    settings->SetString(QStringLiteral("1"), QStringLiteral("x"));
    settings->RemoveAt(1);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("settings is not an array"));
    EXPECT_TRUE(settings->Exists(QStringLiteral("1")));
}

TEST(PlistNode, MoveAndCopyScalars)
{
    EmptyPlist f;
    plistDict& root = f.root();
    plistDict* from = root.child(QStringLiteral("from"));
    plistDict* to = root.child(QStringLiteral("to"));
    plistDict* list = addArray(root, QStringLiteral("list"));

    from->SetString(QStringLiteral("title"), QStringLiteral("T"));
    from->Move(QStringLiteral("title"), to); // the two-argument form removes the source
    EXPECT_FALSE(from->Exists(QStringLiteral("title")));
    EXPECT_EQ(to->GetString(QStringLiteral("title")), QStringLiteral("T"));

    to->Move(QStringLiteral("title"), from, true, QStringLiteral("heading"));
    EXPECT_EQ(keysOf(*from), QStringLiteral("heading=string:T"));
    EXPECT_EQ(to->count(), 0);

    from->SetReal(QStringLiteral("r"), 1.5);
    from->SetInteger(QStringLiteral("i"), 7);
    from->SetBoolean(QStringLiteral("b"), false);
    from->SetData(QStringLiteral("d"), QStringLiteral("QUJD"));
    from->SetDate(QStringLiteral("t"), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    for (const char* key : {"heading", "r", "i", "b", "d", "t"}) {
        from->Copy(QString::fromLatin1(key), list);
        from->Copy(QString::fromLatin1(key), to);
    }
    EXPECT_EQ(keysOf(*list), QStringLiteral("0=string:T 1=real:1.5 2=integer:7 3=boolean:false 4=data:QUJD "
                                           "5=date:2024-03-05T09:07:02Z"));
    EXPECT_EQ(keysOf(*to), QStringLiteral("heading=string:T r=real:1.5 i=integer:7 b=boolean:false d=data:QUJD "
                                         "t=date:2024-03-05T09:07:02Z"));
    EXPECT_EQ(from->count(), 6);

    // A store refused at the destination keeps the source.
    to->SetString(QStringLiteral("clash"), QStringLiteral("s"));
    from->SetInteger(QStringLiteral("clash"), 1);
    from->Move(QStringLiteral("clash"), to);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Type Mismatch: clash is a string"));
    EXPECT_TRUE(from->Exists(QStringLiteral("clash")));
}

TEST(PlistNode, MoveAndCopyContainers)
{
    EmptyPlist f;
    plistDict& root = f.root();
    plistDict* src = root.child(QStringLiteral("src"));
    src->SetString(QStringLiteral("a"), QStringLiteral("1"));
    src->SetString(QStringLiteral("b"), QStringLiteral("2"));
    src->child(QStringLiteral("deep"))->child(QStringLiteral("deeper"))->SetInteger(QStringLiteral("n"), 3);
    plistDict* strings = addArray(root, QStringLiteral("strings"));
    for (const char* s : {"x", "y", "z"})
        strings->AppendString(QString::fromLatin1(s));
    plistDict* list = addArray(root, QStringLiteral("list"));
    list->AppendString(QStringLiteral("existing"));
    plistDict* other = root.child(QStringLiteral("other"));

    root.Copy(QStringLiteral("src"), list);
    ASSERT_EQ(list->count(), 2);
    plistDict* copied = list->index(1);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetString(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(copied->child(QStringLiteral("deep"))->child(QStringLiteral("deeper"))->GetInteger(QStringLiteral("n")), 3);
    EXPECT_EQ(src->count(), 3);

    root.Copy(QStringLiteral("strings"), other);
    EXPECT_EQ(keysOf(*other->child(QStringLiteral("strings"))), QStringLiteral("0=string:x 1=string:y 2=string:z"));
    root.Copy(QStringLiteral("strings"), list);
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(list->index(2)->isArray);

    root.AddChild(QStringLiteral("empty"));
    root.Copy(QStringLiteral("empty"), other);
    EXPECT_EQ(other->GetType(QStringLiteral("empty")), QStringLiteral("dict"));
    EXPECT_FALSE(f.file->error);

    root.Rename(QStringLiteral("src"), QStringLiteral("moved"));
    EXPECT_FALSE(f.file->error);
    EXPECT_FALSE(root.Exists(QStringLiteral("src")));
    EXPECT_EQ(root.child(QStringLiteral("moved"))->child(QStringLiteral("deep"))->count(), 1);
}

TEST(PlistNode, MovesThatCannotWork)
{
    EmptyPlist f;
    plistDict& root = f.root();
    plistDict* a = root.child(QStringLiteral("a"));
    plistDict* inner = a->child(QStringLiteral("inner"));
    a->SetString(QStringLiteral("s"), QStringLiteral("v"));
    root.SetString(QStringLiteral("b"), QStringLiteral("x"));

    root.Move(QStringLiteral("a"), nullptr);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Destination is nil"));
    root.Move(QStringLiteral("missing"), a);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Source does not exist."));

    // Onto itself and into its own subtree: refused, the entry stays whole.
    root.Move(QStringLiteral("a"), &root);
    EXPECT_TRUE(f.file->error);
    root.Move(QStringLiteral("a"), inner);
    EXPECT_TRUE(f.file->error);
    root.Copy(QStringLiteral("a"), a);
    EXPECT_TRUE(f.file->error);
    EXPECT_EQ(root.child(QStringLiteral("a")), a);
    EXPECT_EQ(a->count(), 2);
    EXPECT_EQ(inner->count(), 0);

    root.Rename(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Key b already exists."));
    root.Rename(QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Key A already exists."));
    root.Rename(QStringLiteral("nothing"), QStringLiteral("c"));
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Source does not exist."));
    root.Rename(QStringLiteral("a"), QString()); // an empty new key is a move onto itself
    EXPECT_TRUE(f.file->error);
    EXPECT_EQ(root.child(QStringLiteral("a")), a);

    // A key that looks like a number moves and is removed by key.
    root.SetString(QStringLiteral("42"), QStringLiteral("n"));
    root.Rename(QStringLiteral("42"), QStringLiteral("answer"));
    EXPECT_FALSE(root.Exists(QStringLiteral("42")));
    EXPECT_EQ(root.GetString(QStringLiteral("answer")), QStringLiteral("n"));

    // Moving an element out of an array closes the gap.
    plistDict* list = addArray(root, QStringLiteral("list"));
    for (const char* s : {"p", "q", "r"})
        list->AppendString(QString::fromLatin1(s));
    list->Move(QStringLiteral("1"), root.child(QStringLiteral("other")), true, QStringLiteral("q"));
    EXPECT_EQ(keysOf(*list), QStringLiteral("0=string:p 1=string:r"));
}
