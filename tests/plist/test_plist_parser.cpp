#include "PlistTestUtil.h"
#include "plist/plistHooks.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using plisttest::loadNode;
using plisttest::writeNode;

namespace {

QString value(plistDict& node, const QString& key)
{
    return node.values.Lookup(key, QStringLiteral("<none>")).toString();
}

QString type(plistDict& node, const QString& key)
{
    return node.types.Lookup(key, QStringLiteral("<none>")).toString();
}

} // namespace

TEST(PlistParser, ReadsRootEntriesAndSetsTheNodeUp)
{
    plisttest::EmptyPlist owner;
    auto root = loadNode(QStringLiteral("\t<key>name</key>\n\t<string>Tracker</string>\n</dict>\n</plist>\n"),
                         owner.file.get());
    EXPECT_EQ(root->name, QStringLiteral("root"));
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_FALSE(root->isArray);
    EXPECT_EQ(root->count(), 1);
    EXPECT_EQ(type(*root, QStringLiteral("name")), QStringLiteral("string"));
    EXPECT_EQ(value(*root, QStringLiteral("NAME")), QStringLiteral("Tracker"));

    // The node reports to the file object it was loaded for.
    root->GetBoolean(QStringLiteral("name"));
    EXPECT_TRUE(owner.file->error);
    EXPECT_EQ(owner.file->errorMessage, QStringLiteral("Type Mismatch: name is a string"));
}

TEST(PlistParser, LeafForms)
{
    struct Case {
        const char* body;
        const char* type;
        QString value;
    };
    const Case cases[] = {
        {"<key>k</key>\n<string>a &lt;b&gt; &amp; c</string>", "string", QStringLiteral("a <b> &amp; c")},
        {"<key>k</key>\n<string>&LT;x&Gt;</string>", "string", QStringLiteral("<x>")},
        {"<key>k</key>\n<string></string>", "string", QString()},
        {"<key>k</key><string>one line</string>", "string", QStringLiteral("one line")},
        {"<key>k</key>\n<true/>", "boolean", QStringLiteral("true")},
        {"<key>k</key>\n<false/>", "boolean", QStringLiteral("false")},
        {"<key>k</key>\n<integer>-42</integer>", "integer", QStringLiteral("-42")},
        {"<key>k</key>\n<foo>bar</foo>", "foo", QStringLiteral("bar")},
        {"<key>k</key>\n<double>1.5</double>", "double", QStringLiteral("1.5")},
        {"<key>k</key>\n<data>\nQUJD\nREVG\n</data>", "data", QStringLiteral("QUJDREVG")},
        {"<key>k</key>\n<string>first\nsecond</string>", "string", QStringLiteral("first\rsecond")},
        {"<key>k</key>\n<string>first\nsecond\n</string>", "string", QStringLiteral("first\rsecond\r")},
        {"<key>k</key>\n<string>first\n\t\tindented</string>", "string", QStringLiteral("first\rindented")},
        // The first line of an open value that holds ">" adds nothing.
        {"<key>k</key>\n<string>a>b\nrest</string>", "string", QStringLiteral("rest")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto root = loadNode(QString::fromUtf8(c.body) + QStringLiteral("\n</dict>\n"));
        EXPECT_EQ(type(*root, QStringLiteral("k")), QString::fromUtf8(c.type));
        EXPECT_EQ(value(*root, QStringLiteral("k")), c.value);
    }
}

TEST(PlistParser, EmptyKeyElementMakesTheEmptyKey)
{
    auto root = loadNode(QStringLiteral("<key></key>\n<string>v</string>\n</dict>\n"));
    EXPECT_EQ(value(*root, QString()), QStringLiteral("v"));
}

TEST(PlistParser, AcceptsEveryLineEnd)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const QString e = QString::fromLatin1(end);
        auto root = loadNode(QStringLiteral("\t<key>a</key>") + e + QStringLiteral("\t<string>x</string>") + e
                             + QStringLiteral("\t<key>b</key>") + e + QStringLiteral("\t<integer>2</integer>") + e
                             + QStringLiteral("</dict>") + e);
        EXPECT_EQ(value(*root, QStringLiteral("a")), QStringLiteral("x"));
        EXPECT_EQ(value(*root, QStringLiteral("b")), QStringLiteral("2"));
    }
}

TEST(PlistParser, SelfClosingDictLeavesTheFollowingLinesToTheParent)
{
    auto root = loadNode(QStringLiteral("\t<key>settings</key>\n\t<dict/>\n\t<key>name</key>\n\t<string>n</string>\n"
                                        "</dict>\n"));
    EXPECT_EQ(type(*root, QStringLiteral("settings")), QStringLiteral("dict"));
    plistDict* settings = root->child(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->count(), 0);
    EXPECT_EQ(settings->name, QStringLiteral("settings"));
    EXPECT_EQ(settings->parent, root.get());
    EXPECT_EQ(value(*root, QStringLiteral("name")), QStringLiteral("n"));
}

TEST(PlistParser, ArraysAreKeyedByLine)
{
    auto root = loadNode(QStringLiteral("\t<key>list</key>\n\t<array>\n\t\t<string>a</string>\n\t\t<string>b</string>\n"
                                        "\t</array>\n</dict>\n"));
    plistDict* list = root->child(QStringLiteral("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isArray);
    EXPECT_EQ(value(*list, QStringLiteral("0")), QStringLiteral("a"));
    EXPECT_EQ(value(*list, QStringLiteral("1")), QStringLiteral("b"));
    EXPECT_EQ(list->indexOf, 2); // advanced once more by the closing line

    // A blank line between two elements shifts the later keys; a multi-line
    // data element keeps one index; two elements on one line share a key.
    auto gaps = loadNode(QStringLiteral("<key>l</key>\n<array>\n<string>a</string>\n\n<string>b</string>\n"
                                        "<data>\nAA\nBB\n</data>\n<string>c</string><string>d</string>\n"
                                        "</array>\n</dict>\n"));
    plistDict* l = gaps->child(QStringLiteral("l"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(value(*l, QStringLiteral("0")), QStringLiteral("a"));
    EXPECT_FALSE(l->Exists(QStringLiteral("1")));
    EXPECT_EQ(value(*l, QStringLiteral("2")), QStringLiteral("b"));
    EXPECT_EQ(value(*l, QStringLiteral("3")), QStringLiteral("AABB"));
    EXPECT_EQ(value(*l, QStringLiteral("4")), QStringLiteral("d"));
    EXPECT_EQ(l->count(), 4);
}

TEST(PlistParser, NestedContainersAndDuplicateKeys)
{
    auto root = loadNode(QStringLiteral(
        "<key>a</key>\n<dict>\n<key>b</key>\n<array>\n<dict>\n<key>c</key>\n<integer>1</integer>\n</dict>\n</array>\n</dict>\n"
        "<key>x</key>\n<string>first</string>\n<key>X</key>\n<integer>2</integer>\n"
        "<key>d</key>\n<dict>\n<key>one</key>\n<string>1</string>\n</dict>\n"
        "<key>d</key>\n<dict>\n<key>two</key>\n<string>2</string>\n</dict>\n"
        "</dict>\n"));
    plistDict* a = root->child(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    plistDict* b = a->child(QStringLiteral("b"));
    ASSERT_NE(b, nullptr);
    plistDict* element = b->index(0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(value(*element, QStringLiteral("c")), QStringLiteral("1"));
    EXPECT_EQ(element->AbsolutePath(), QStringLiteral(":root:a:b:0"));

    // Two leaf keys differing in case are one entry; the later wins.
    EXPECT_EQ(type(*root, QStringLiteral("x")), QStringLiteral("integer"));
    EXPECT_EQ(value(*root, QStringLiteral("x")), QStringLiteral("2"));
    // A repeated dict key adds a second child; both are written under one key.
    const QString written = writeNode(*root, 0);
    EXPECT_TRUE(written.contains(QStringLiteral("<key>d</key>\n<dict>\n\t<key>one</key>\n\t<string>1</string>\n</dict>\n"
                                                 "<dict>\n\t<key>two</key>\n\t<string>2</string>\n</dict>\n")))
        << qPrintable(written);
}

TEST(PlistParser, EarlyClosingLineEndsTheNodeAndTheRestGoesToTheParent)
{
    auto root = loadNode(QStringLiteral("<key>s</key>\n<dict>\n<key>in</key>\n<string>1</string>\n</dict>\n</dict>\n"
                                        "<key>out</key>\n<string>2</string>\n</dict>\n"));
    plistDict* s = root->child(QStringLiteral("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count(), 1);
    // The root ended at the extra closing line: "out" was never read.
    EXPECT_FALSE(root->Exists(QStringLiteral("out")));
    EXPECT_EQ(root->count(), 1);
}

TEST(PlistParser, EndOfTextWhileNestedKeepsWhatWasRead)
{
    auto root = loadNode(QStringLiteral("<key>top</key>\n<string>t</string>\n<key>a</key>\n<dict>\n<key>b</key>\n<array>\n"
                                        "<string>x</string>\n<string>unterminated"));
    EXPECT_EQ(value(*root, QStringLiteral("top")), QStringLiteral("t"));
    plistDict* a = root->child(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    plistDict* b = a->child(QStringLiteral("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(value(*b, QStringLiteral("0")), QStringLiteral("x"));
    // The open value at the end is dropped; its key keeps only its type.
    EXPECT_EQ(type(*b, QStringLiteral("1")), QStringLiteral("string"));
    EXPECT_FALSE(b->values.HasKey(QStringLiteral("1")));
}

TEST(PlistParser, OddInputGivesAMisshapenTreeButNoError)
{
    // A self-closing string opens a value that nothing closes: the rest of
    // the node's lines are collected and dropped.
    auto selfClosing = loadNode(QStringLiteral("<key>a</key>\n<string/>\n<key>b</key>\n<string>b</string>\n</dict>\n"));
    EXPECT_EQ(type(*selfClosing, QStringLiteral("a")), QStringLiteral("string"));
    EXPECT_FALSE(selfClosing->values.HasKey(QStringLiteral("a")));
    EXPECT_FALSE(selfClosing->values.HasKey(QStringLiteral("b")));

    // A comment line is taken for an opening tag.
    auto comment = loadNode(QStringLiteral("<key>a</key>\n<!-- note -->\n<key>b</key>\n<string>b</string>\n</dict>\n"));
    EXPECT_EQ(type(*comment, QStringLiteral("a")), QStringLiteral("!-- note --"));
    EXPECT_EQ(comment->count(), 1);

    // Lines indented with spaces are not elements.
    auto spaces = loadNode(QStringLiteral("  <key>a</key>\n  <string>x</string>\n  </dict>\n"));
    EXPECT_FALSE(spaces->Exists(QStringLiteral("a")));
}

TEST(PlistParser, DeepNestingIsBoundedAndReportedOnce)
{
    QStringList lines;
    constexpr int depth = 20000;
    for (int i = 0; i < depth; ++i)
        lines << QStringLiteral("<key>k</key>") << QStringLiteral("<dict>");
    for (int i = 0; i < depth; ++i)
        lines << QStringLiteral("</dict>");
    QStringList logged;
    auto previous = setPlistLogHook([&logged](const QString& line) { logged << line; });
    auto root = loadNode(lines.join(u'\n'));
    setPlistLogHook(previous);

    int levels = 0;
    for (plistDict* n = root.get(); n && n->Exists(QStringLiteral("k")); n = n->child(QStringLiteral("k")))
        ++levels;
    EXPECT_GE(levels, plistDict::kMaxLoadDepth - 1);
    EXPECT_LE(levels, plistDict::kMaxLoadDepth + 1);
    EXPECT_EQ(logged.size(), 1);
}

TEST(PlistParser, LoadWithoutReadingOnlySetsUp)
{
    plistDict node;
    node.types.setValue(QStringLiteral("old"), QStringLiteral("string"));
    node.Load(nullptr, QStringLiteral("n"), true, nullptr, nullptr, false);
    EXPECT_EQ(node.count(), 0);
    EXPECT_EQ(node.name, QStringLiteral("n"));
    EXPECT_TRUE(node.isArray);
    EXPECT_EQ(node.indexOf, -1);
    EXPECT_THROW(node.Load(nullptr, QStringLiteral("n"), false, nullptr, nullptr, true), platform::NilObjectException);
}
