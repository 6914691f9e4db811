// The JSON and XML forms: round trips, the written form, and texts that do
// not read.
#include "GridTestSupport.h"

#include <nlohmann/json.hpp>

namespace {

using ordered_json = nlohmann::ordered_json;

ordered_json parse(const QString& text)
{
    return ordered_json::parse(text.toStdString());
}

class FormsTest : public GridTest {
protected:
    void fill()
    {
        auto general = header(QStringLiteral("General Settings"));
        general->Tag = QStringLiteral("g/1");
        row(general, QStringLiteral("Font Size"), QStringLiteral("12.7"), PropertyType::Integer);
        row(general, QStringLiteral("Use proxy"), QStringLiteral("yes"), PropertyType::Boolean);
        row(general, QStringLiteral("Colour"), QStringLiteral("#ff8000"), PropertyType::Color);
        row(general, QStringLiteral("Path"), QStringLiteral("/tmp/a b"), PropertyType::File, {}, false);
        row(general, QStringLiteral("Size"), QStringLiteral("Small"), PropertyType::Popup,
            {{QStringLiteral("Small"), 1}, {QStringLiteral("Large"), 2}});
        row(general, QStringLiteral("Notes"), QStringLiteral("two\nlines & <more>"), PropertyType::MultiLine)->Tag =
            QStringLiteral("t");
        header(QStringLiteral("Empty"), false);
    }
};

TEST_F(FormsTest, JsonWrittenForm)
{
    EXPECT_EQ(grid->ToJson(), QStringLiteral("{}"));
    fill();
    const QString text = grid->ToJson();
    EXPECT_TRUE(text.contains(QStringLiteral("g\\/1")));
    EXPECT_FALSE(text.contains(QStringLiteral(": ")));
    const ordered_json doc = parse(text);
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 2u);
    const ordered_json& g = doc[0];
    EXPECT_EQ(g["name"], "General Settings");
    EXPECT_EQ(g["tag"], "g/1");
    EXPECT_EQ(g["listItems"], "Small|1,Large|2");
    const ordered_json& s = g["settings"];
    EXPECT_EQ(s["fontSize"], "12");
    EXPECT_EQ(s["useproxy"], "False");
    EXPECT_EQ(s["colour"], "#FF8000");
    EXPECT_EQ(s["path"], "/tmp/a b");
    EXPECT_EQ(s["size"], "Small");
    EXPECT_EQ(s["notes"], "two\nlines & <more>");
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"fontSize", "useproxy", "colour", "path", "size", "notes"}));
    EXPECT_FALSE(doc[1].contains("tag"));
    EXPECT_FALSE(doc[1].contains("listItems"));
    EXPECT_TRUE(doc[1]["settings"].is_object());

    // A blank name spoils the whole text.
    row(grid->Headers.last(), QStringLiteral("  "), QStringLiteral("x"), PropertyType::Text);
    EXPECT_TRUE(grid->ToJson().isEmpty());
}

TEST_F(FormsTest, ANamelessRowOrMemberIsShownToTheUser)
{
    // What the program shows in its log window and a box.
    QStringList shown;
    MarloxPropertyList::ShownMessage old = MarloxPropertyList::setShownMessage([&shown](const QString& m) { shown << m; });
    struct Restore {
        MarloxPropertyList::ShownMessage old;
        ~Restore() { MarloxPropertyList::setShownMessage(std::move(old)); }
    } restore{std::move(old)};

    fill();
    EXPECT_FALSE(grid->ToJson().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    for (const char* name : {"", "   "}) {
        shown.clear();
        row(grid->Headers.first(), QString::fromLatin1(name), QStringLiteral("x"), PropertyType::Text);
        EXPECT_TRUE(grid->ToJson().isEmpty());
        EXPECT_EQ(shown, QStringList{QStringLiteral("Node name is null in ToJson procedure.")});
        grid->Headers.first()->Children.removeLast();
    }

    shown.clear();
    grid->FromJson(QStringLiteral(R"([{"name":"B","settings":{"":"2"}}])"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Node name is null in FromJson procedure.")});
    // Other texts that do not read are for the log alone.
    shown.clear();
    grid->FromJson(QStringLiteral("not json"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FormsTest, JsonRoundTripRebuildsTextRows)
{
    fill();
    const QString text = grid->ToJson();
    MarloxPropertyList other;
    header(QStringLiteral("old"));  // on the first grid; the second starts empty
    other.FromJson(text);
    ASSERT_EQ(other.Headers.size(), 2);
    const PropertyListHeaderPtr g = other.Headers.first();
    EXPECT_EQ(g->Text, QStringLiteral("General Settings"));
    EXPECT_EQ(g->Tag, QStringLiteral("g/1"));
    EXPECT_TRUE(g->Visible);
    EXPECT_TRUE(other.Headers.at(1)->Visible);
    EXPECT_TRUE(other.Headers.at(1)->Tag.isEmpty());
    QStringList names, values;
    for (const auto& c : g->Children) {
        names << c->Name;
        values << c->Value;
        EXPECT_EQ(c->Type, PropertyType::Text);
        EXPECT_TRUE(c->Visible());
        ASSERT_EQ(c->ListItems.size(), 2);
        EXPECT_EQ(c->ListItems.at(1).Left.toString(), QStringLiteral("Large"));
        EXPECT_EQ(c->ListItems.at(1).Right.toString(), QStringLiteral("2"));
    }
    EXPECT_EQ(names, (QStringList{"Font Size", "Useproxy", "Colour", "Path", "Size", "Notes"}));
    EXPECT_EQ(values, (QStringList{"12", "False", "#FF8000", "/tmp/a b", "Small", "two\nlines & <more>"}));
    EXPECT_EQ(other.ListCount(), 2 + 6);

    // A second read replaces, never adds.
    other.FromJson(text);
    EXPECT_EQ(other.Headers.size(), 2);
}

TEST_F(FormsTest, JsonKeysBecomeNames)
{
    grid->FromJson(QStringLiteral(R"([{"name":"H","visible":"False","settings":{"fontSize":"1","useproxy":"2",)"
                                  R"("my_value":"3","url":"4","FontSize":5,"flag":true,"nothing":null}}])"));
    ASSERT_EQ(grid->Headers.size(), 1);
    EXPECT_FALSE(grid->Headers.first()->Visible);
    QStringList names, values;
    for (const auto& c : grid->Headers.first()->Children) {
        names << c->Name;
        values << c->Value;
    }
    EXPECT_EQ(names, (QStringList{"Font Size", "Useproxy", "My value", "Url", " Font Size", "Flag", "Nothing"}));
    EXPECT_EQ(values, (QStringList{"1", "2", "3", "4", "5", "True", ""}));
}

TEST_F(FormsTest, JsonThatDoesNotReadChangesNothing)
{
    fill();
    grid->Reload();
    const QString before = grid->ToJson();
    const int rows = grid->ListCount();
    const char* bad[] = {
        "not json",
        "[{\"name\":\"A\",\"settings\":{}},",
        "{\"a\":1}",
        "[1]",
        "[{\"settings\":{}}]",
        "[{\"name\":\"A\"}]",
        "[{\"name\":\"A\",\"settings\":\"x\"}]",
        "[{\"name\":\"A\",\"settings\":{\"ok\":\"1\"}},{\"name\":\"B\",\"settings\":{\"\":\"2\"}}]",
        "7",
    };
    for (const char* text : bad) {
        grid->FromJson(QString::fromLatin1(text));
        EXPECT_EQ(grid->ToJson(), before) << text;
        EXPECT_EQ(grid->ListCount(), rows) << text;
    }
    for (const char* empty : {"{}", "[]", "", "  \n "}) {
        fill();
        grid->FromJson(QString::fromLatin1(empty));
        EXPECT_TRUE(grid->Headers.isEmpty()) << empty;
        EXPECT_EQ(grid->ListCount(), 0) << empty;
    }
    grid->FromJson(QStringLiteral(R"([{"name":"A","settings":[]}])"));
    ASSERT_EQ(grid->Headers.size(), 1);
    EXPECT_TRUE(grid->Headers.first()->Children.isEmpty());
}

TEST_F(FormsTest, ListItemText)
{
    EXPECT_EQ(MarloxPropertyList::ListItems_ToString({}), QString());
    EXPECT_EQ(MarloxPropertyList::ListItems_ToString({{QStringLiteral("a,b"), 1}}), QStringLiteral("a,b|1"));
    const QList<Pair> back = MarloxPropertyList::ListItemsFromString(QStringLiteral("a,b|1,c|2|3"));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].Left.toString(), QStringLiteral("a"));
    EXPECT_EQ(back[0].Right.toString(), QString());
    EXPECT_EQ(back[1].Right.toString(), QStringLiteral("1"));
    EXPECT_EQ(back[2].Right.toString(), QStringLiteral("2"));
    EXPECT_TRUE(MarloxPropertyList::ListItemsFromString(QString()).isEmpty());
}

TEST_F(FormsTest, XmlRoundTrip)
{
    fill();
    grid->Headers.first()->Children.at(4)->Tag = QString();
    row(grid->Headers.last(), QStringLiteral("Odd_name"), QStringLiteral("v"), 42);
    row(grid->Headers.last(), QStringLiteral("Choice"), QString(), PropertyType::Popup);
    const QString text = grid->ToXML();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("<General_Settings Visible=\"True\" Tag=\"g/1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Empty Visible=\"False\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("ListItems=\"\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("\n<")));

    MarloxPropertyList other;
    other.FromXML(text);
    ASSERT_EQ(other.Headers.size(), 2);
    const PropertyListHeaderPtr g = other.Headers.first();
    EXPECT_EQ(g->Text, QStringLiteral("General Settings"));
    EXPECT_EQ(g->Tag, QStringLiteral("g/1"));
    EXPECT_TRUE(g->Visible);
    EXPECT_FALSE(other.Headers.at(1)->Visible);
    ASSERT_EQ(g->Children.size(), 6);
    struct Expect { const char* name; qint64 type; const char* value; bool visible; const char* tag; };
    const Expect expect[] = {
        {"Font Size", 7, "12", true, ""}, {"Use proxy", 6, "False", true, ""}, {"Colour", 3, "#FF8000", true, ""},
        {"Path", 4, "/tmp/a b", false, ""}, {"Size", 8, "Small", true, ""},
        {"Notes", 2, "two\nlines & <more>", true, "t"},
    };
    for (int i = 0; i < 6; ++i) {
        const auto& c = g->Children.at(i);
        EXPECT_EQ(c->Name, QString::fromLatin1(expect[i].name)) << i;
        EXPECT_EQ(c->Type, expect[i].type) << i;
        EXPECT_EQ(c->Value, QString::fromLatin1(expect[i].value)) << i;
        EXPECT_EQ(c->Visible(), expect[i].visible) << i;
        EXPECT_EQ(c->Tag, QString::fromLatin1(expect[i].tag)) << i;
    }
    EXPECT_EQ(g->Children.at(4)->ListItems.size(), 2);
    EXPECT_TRUE(g->Children.at(0)->ListItems.isEmpty());
    const auto& extra = other.Headers.at(1)->Children;
    ASSERT_EQ(extra.size(), 2);
    EXPECT_EQ(extra.at(0)->Name, QStringLiteral("Odd name"));
    EXPECT_EQ(extra.at(0)->Value, QString());  // an unknown kind carries no value
    EXPECT_TRUE(extra.at(1)->ListItems.isEmpty());
}

TEST_F(FormsTest, XmlNamesMustBeXmlNames)
{
    for (const char* name : {"", "1st", "a&b", "x<y", "tab\there"}) {
        grid->Headers.clear();
        header(QString::fromLatin1(name));
        EXPECT_TRUE(grid->ToXML().isEmpty()) << name;
    }
    grid->Headers.clear();
    auto h = header(QStringLiteral("Fine"));
    row(h, QStringLiteral("bad name?"), QString(), PropertyType::Text);
    EXPECT_TRUE(grid->ToXML().isEmpty());
    h->Children.first()->Name = QStringLiteral("Überschrift two");
    EXPECT_FALSE(grid->ToXML().isEmpty());
    grid->Headers.clear();
    EXPECT_EQ(grid->ToXML().count(QStringLiteral("root")), 1);  // <root/>
}

TEST_F(FormsTest, XmlThatDoesNotReadChangesNothing)
{
    fill();
    grid->Reload();
    const QString before = grid->ToXML();
    for (const char* text : {"", "not xml", "<root><A Visible=\"True\"></root>", "<root>&bogus;</root>"}) {
        grid->FromXML(QString::fromLatin1(text));
        EXPECT_EQ(grid->ToXML(), before) << text;
    }
    // Missing attributes read as hidden, kind 0, no tag; comments and blanks
    // between elements are passed over.
    grid->FromXML(QStringLiteral("<doc>\n  <!-- c --><H><r>  </r><s><i/>x</s></H>\n</doc>"));
    ASSERT_EQ(grid->Headers.size(), 1);
    const auto& h = grid->Headers.first();
    EXPECT_FALSE(h->Visible);
    ASSERT_EQ(h->Children.size(), 2);
    EXPECT_EQ(h->Children.at(0)->Value, QStringLiteral("  "));
    EXPECT_EQ(h->Children.at(0)->Type, 0);
    EXPECT_FALSE(h->Children.at(0)->Visible());
    EXPECT_EQ(h->Children.at(1)->Value, QString());
    grid->FromXML(QStringLiteral("<root/>"));
    EXPECT_TRUE(grid->Headers.isEmpty());
}

}  // namespace
