#include "PlistTestUtil.h"
#include "plist/plistHooks.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using plisttest::EmptyPlist;
using plisttest::loadNode;
using plisttest::writeNode;

TEST(PlistWriter, ElementForms)
{
    plistDict node;
    node.SetString(QStringLiteral("a<b"), QStringLiteral("x < y & z"));
    node.SetString(QStringLiteral("esc"), QStringLiteral("&lt;"));
    node.SetString(QStringLiteral("empty"), QString());
    node.types.setValue(QStringLiteral("T"), QStringLiteral("boolean"));
    node.values.setValue(QStringLiteral("T"), QStringLiteral("TRUE"));
    node.types.setValue(QStringLiteral("yes"), QStringLiteral("boolean"));
    node.values.setValue(QStringLiteral("yes"), QStringLiteral("yes"));
    node.SetData(QStringLiteral("d"), QString());
    node.AddChild(QStringLiteral("emptyDict"));
    node.AddArray(QStringLiteral("emptyArray"));
    node.child(QStringLiteral("full"))->SetInteger(QStringLiteral("n"), 1);
    node.types.setValue(QStringLiteral("lost"), QStringLiteral("dict")); // no child: only the key line
    node.SetString(QStringLiteral("lines"), QStringLiteral("one\ntwo"));

    EXPECT_EQ(writeNode(node, 2),
              QStringLiteral("\t\t<key>a<b</key>\n\t\t<string>x &lt; y & z</string>\n"
                             "\t\t<key>esc</key>\n\t\t<string>&lt;</string>\n"
                             "\t\t<key>empty</key>\n\t\t<string></string>\n"
                             "\t\t<key>T</key>\n\t\t<true/>\n"
                             "\t\t<key>yes</key>\n\t\t<false/>\n"
                             "\t\t<key>d</key>\n\t\t<data>\n\t\t\n\t\t</data>\n"
                             "\t\t<key>emptyDict</key>\n\t\t<dict/>\n"
                             "\t\t<key>emptyArray</key>\n\t\t<array/>\n"
                             "\t\t<key>full</key>\n\t\t<dict>\n\t\t\t<key>n</key>\n\t\t\t<integer>1</integer>\n\t\t</dict>\n"
                             "\t\t<key>lost</key>\n"
                             "\t\t<key>lines</key>\n\t\t<string>one\ntwo</string>\n"));

    plistDict array;
    array.isArray = true;
    array.AppendString(QStringLiteral("a"));
    array.AppendString(QStringLiteral("b"));
    EXPECT_EQ(writeNode(array, 1), QStringLiteral("\t<string>a</string>\n\t<string>b</string>\n"));
    EXPECT_EQ(writeNode(array, 0), QStringLiteral("<string>a</string>\n<string>b</string>\n"));
}

TEST(PlistWriter, EveryTypeSurvivesARoundTrip)
{
    EmptyPlist f;
    plistDict& root = f.root();
    const QDateTime date(QDate(2019, 3, 7), QTime(9, 5, 0));
    const QString tricky = QStringLiteral("<tag attr=\"1\"> & &amp; 'q' \u00e9\u4e2d");
    root.SetString(QStringLiteral("name"), tricky);
    root.SetString(QStringLiteral("empty"), QString());
    root.SetBoolean(QStringLiteral("on"), true);
    root.SetBoolean(QStringLiteral("off"), false);
    root.SetInteger(QStringLiteral("int"), -42);
    root.SetReal(QStringLiteral("real"), 0.1);
    root.SetDate(QStringLiteral("date"), date);
    root.SetData(QStringLiteral("data"), QStringLiteral("QUJD<>"));
    root.SetColor(QStringLiteral("color"), plistColor{255, 128, 0});
    plistDict* settings = root.child(QStringLiteral("settings"));
    settings->SetString(QStringLiteral("token"), QStringLiteral("a>b"));
    settings->AddChild(QStringLiteral("none"));
    plistDict* list = settings->child(QStringLiteral("deeper"));
    list->AddArray(QStringLiteral("list"));
    plistDict* array = list->child(QStringLiteral("list"));
    array->AppendString(QStringLiteral("<first>"));
    array->AppendInteger(9223372036854775807LL);
    array->AppendDouble(-1.5e-7);
    array->AppendArray();
    array->AppendDict();
    array->index(4)->SetString(QStringLiteral("k"), QStringLiteral("v"));
    root.AddArray(QStringLiteral("emptyList"));
    f.file->Save();
    ASSERT_FALSE(f.file->error) << qPrintable(f.file->errorMessage);

    plist again(f.path());
    ASSERT_FALSE(again.error) << qPrintable(again.errorMessage);
    plistDict& r = *again.root;
    EXPECT_EQ(r.GetString(QStringLiteral("name")), tricky);
    EXPECT_EQ(r.GetString(QStringLiteral("empty")), QString());
    EXPECT_TRUE(r.GetBoolean(QStringLiteral("on")));
    EXPECT_FALSE(r.GetBoolean(QStringLiteral("off")));
    EXPECT_EQ(r.GetInteger(QStringLiteral("int")), -42);
    EXPECT_DOUBLE_EQ(r.GetDouble(QStringLiteral("real")), 0.1);
    EXPECT_EQ(r.GetDate(QStringLiteral("date")), date);
    EXPECT_EQ(r.GetData(QStringLiteral("data")), QStringLiteral("QUJD<>"));
    EXPECT_EQ(r.GetColor(QStringLiteral("color")), (plistColor{255, 128, 0}));
    plistDict* s = r.child(QStringLiteral("settings"));
    EXPECT_EQ(s->GetString(QStringLiteral("token")), QStringLiteral("a>b"));
    EXPECT_EQ(s->child(QStringLiteral("none"))->count(), 0);
    plistDict* a = s->child(QStringLiteral("deeper"))->child(QStringLiteral("list"));
    ASSERT_TRUE(a->isArray);
    EXPECT_EQ(a->GetString(QStringLiteral("0")), QStringLiteral("<first>"));
    EXPECT_EQ(a->GetInteger(QStringLiteral("1")), 9223372036854775807LL);
    EXPECT_DOUBLE_EQ(a->GetDouble(QStringLiteral("2")), -1.5e-7);
    EXPECT_EQ(a->GetType(QStringLiteral("2")), QStringLiteral("real"));
    EXPECT_TRUE(a->index(3)->isArray);
    EXPECT_EQ(a->index(4)->GetString(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(r.child(QStringLiteral("emptyList"))->isArray);

    // Saving what was read gives the same bytes.
    const QByteArray first = plisttest::readFile(f.path());
    plist third(f.path());
    third.Save();
    EXPECT_EQ(plisttest::readFile(f.path()), first);
}

TEST(PlistWriter, DumpAnnotatesSearchMarks)
{
    auto root = loadNode(QStringLiteral("<key>name</key>\n<string>n</string>\n<key>settings</key>\n<dict>\n"
                                        "<key>n</key>\n<integer>1</integer>\n</dict>\n</dict>\n"));
    EXPECT_EQ(root->DumpText(1),
              QStringLiteral("\t<key>name</key>\r\t<nosearch/>\r\t<string>n</string>\r"
                             "\t<key>settings</key>\r\t<nosearch/>\r\t<dict>\r"
                             "\t\t<key>n</key>\r\t\t<nosearch/>\r\t\t<integer>1</integer>\r\t</dict>\r"));
    root->SetString(QStringLiteral("name"), QStringLiteral("m"));
    EXPECT_TRUE(root->DumpText(0).startsWith(QStringLiteral("<key>name</key>\r<search/>\r<string>m</string>\r")));

    plistClipboard previous = setPlistClipboard({});
    setPlistClipboardText(QStringLiteral("before|"));
    plistDict empty;
    empty.Dump(1);
    EXPECT_EQ(plistClipboardText(), QStringLiteral("before|"));
    plistDict array;
    array.isArray = true;
    array.AppendString(QStringLiteral("x"));
    array.Dump(1);
    EXPECT_EQ(plistClipboardText(), QStringLiteral("before|\t<string>x</string>\r"));
    setPlistClipboard(previous);
}

TEST(PlistWriter, ALeafWithoutAValueIsRefusedAndASaveKeepsTheFile)
{
    EmptyPlist f;
    f.root().SetString(QStringLiteral("name"), QStringLiteral("n"));
    f.file->Save();
    ASSERT_FALSE(f.file->error) << qPrintable(f.file->errorMessage);
    const QByteArray saved = plisttest::readFile(f.path());

    // What a self-closing scalar element leaves: a type and no value.
    f.root().types.setValue(QStringLiteral("lost"), QStringLiteral("string"));
    f.root().SetInteger(QStringLiteral("after"), 1);
    QString text;
    {
        QTextStream out(&text);
        EXPECT_THROW(f.root().Write(out, 1), platform::KeyNotFoundException);
    }
    // The entries before it stay written, and nothing of it.
    EXPECT_EQ(text, QStringLiteral("\t<key>name</key>\n\t<string>n</string>\n"));
    EXPECT_THROW(f.root().DumpText(1), platform::KeyNotFoundException);

    EXPECT_THROW(f.file->Save(), platform::KeyNotFoundException);
    EXPECT_EQ(plisttest::readFile(f.path()), saved);
}
