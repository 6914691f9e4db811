#include "TestSupport.h"
#include "platform/script/XojoScript.h"
#include "report/common/PreferencesModule.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/ScriptArea.h"
#include "report/design/ScriptErrors.h"
#include "report/texts/ReportTexts.h"

#include "platform/db/SQLiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace OXB_PrintKit;

namespace {

// ---------------------------------------------------------------- error texts

class CompileErrors : public platform::XojoScript {
public:
    struct Seen {
        qint64 code;
        QString text;
    };
    std::vector<Seen> seen;
    bool CompilerError(const platform::XojoScriptLocation&, qint64 code, const platform::Dictionary& info) override
    {
        seen.push_back({code, ErrorCodeToString(code, info)});
        return false;
    }
};

TEST(ScriptErrors, EveryTableCodeHasItsOwnText)
{
    const reporttexts::TextTable& table = reporttexts::TextTable::instance();
    const QString unknown = QStringLiteral("Unknown Script Error");
    const std::vector<qint64> codes = table.compilerMessageCodes();
    ASSERT_EQ(codes.size(), 167u);
    platform::Dictionary details;
    details.setValue(QStringLiteral("1"), QStringLiteral("While"));
    details.setValue(QStringLiteral("2"), QStringLiteral("continue"));
    for (qint64 code : codes) {
        const QString key = table.compilerMessageKey(code);
        const QString text = ErrorCodeToString(code);
        EXPECT_EQ(text, reporttexts::Text(key)) << code;
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_NE(text, unknown) << code;
        // Filled from the compiler's details: only a text with placeholders changes.
        const QString filled = ErrorCodeToString(code, details);
        EXPECT_FALSE(filled.contains(QLatin1String("%1")) || filled.contains(QLatin1String("%2"))) << code;
        if (!text.contains(QLatin1Char('%'))) {
            EXPECT_EQ(filled, text) << code;
        }
    }
    for (qint64 code : {qint64(3), qint64(4), qint64(87), qint64(0), qint64(-1), qint64(171), qint64(1) << 40}) {
        EXPECT_EQ(ErrorCodeToString(code), unknown) << code;
        EXPECT_EQ(ErrorCodeToString(code, details), unknown) << code;
    }

    // Every code's text against the texts the compiler messages are meant to
    // have, kept as data apart from the implementation's own table.
    struct Expected {
        qint64 code;
        const char* key;
        const char* text;
        bool endsInLanguageName;
    };
    const Expected expected[] = {
#include "ScriptErrorTexts.inc"
    };
    std::vector<qint64> expectedCodes;
    for (const Expected& e : expected) {
        expectedCodes.push_back(e.code);
        const QString text = ErrorCodeToString(e.code);
        EXPECT_EQ(table.compilerMessageKey(e.code), QString::fromUtf8(e.key)) << e.code;
        if (e.endsInLanguageName) {
            const QString given = QString::fromUtf8(e.text);
            EXPECT_TRUE(text.startsWith(given)) << e.code << ": " << text.toStdString();
            const QString name = text.mid(given.size());
            EXPECT_TRUE(name.size() > 1 && name.endsWith(QLatin1Char('.')) && !name.contains(QLatin1Char(' ')))
                << e.code << ": " << text.toStdString();
        } else {
            EXPECT_EQ(text, QString::fromUtf8(e.text)) << e.code;
        }
    }
    EXPECT_EQ(expectedCodes, codes);
    EXPECT_EQ(ErrorCodeToString(104, details), QStringLiteral("There is no (While) block to (continue) here."));
    // Details that lack a placeholder's value leave it in place.
    platform::Dictionary onlySecond;
    onlySecond.setValue(QStringLiteral("2"), QStringLiteral("exit"));
    EXPECT_EQ(ErrorCodeToString(104, onlySecond), QStringLiteral("There is no (%1) block to (exit) here."));
    EXPECT_EQ(ErrorCodeToString(104, platform::Dictionary()), QStringLiteral("There is no (%1) block to (%2) here."));
}

TEST(ScriptErrors, RealCompilerErrorsReadAsText)
{
    struct Case {
        const char* source;
        qint64 code;
        const char* text;
    };
    const Case cases[] = {
        {"Exit For\n", 104, "There is no (For) block to (exit) here."},
        {"Dim x As Integer\nx = undefinedName + 1\n", 11, "Undefined identifier."},
    };
    for (const Case& c : cases) {
        CompileErrors script;
        script.setSource(QString::fromUtf8(c.source));
        script.Run();
        ASSERT_FALSE(script.seen.empty()) << c.source;
        EXPECT_EQ(script.seen.front().code, c.code) << c.source;
        EXPECT_EQ(script.seen.front().text, QString::fromUtf8(c.text)) << c.source;
    }
}

// ---------------------------------------------------------------- the editor

class Band : public IScriptBand {
public:
    PrintItemList items;
    PrintItemList ScriptItems() const override { return items; }
};

PrintItemPtr itemWithUID(const QString& uid)
{
    auto item = std::make_shared<PrintItem>();
    if (!uid.isEmpty())
        item->setUID(uid);
    return item;
}

// A menu as text: entries joined by "|", a submenu as "name[...]", a
// separator "-", an entry with an icon and no text "#".
QString describe(const QMenu* menu)
{
    QStringList parts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            parts << QStringLiteral("-");
        else if (a->menu())
            parts << a->text() + QLatin1Char('[') + describe(a->menu()) + QLatin1Char(']');
        else if (a->text().isEmpty() && !a->icon().isNull())
            parts << QStringLiteral("#");
        else
            parts << QString(a->text()).replace(QLatin1String("&&"), QLatin1String("&"));
    }
    return parts.join(QLatin1Char('|'));
}

QAction* findAction(QMenu* menu, const QStringList& path)
{
    if (path.isEmpty())
        return nullptr;
    for (QAction* a : menu->actions()) {
        const QString text = QString(a->text()).replace(QLatin1String("&&"), QLatin1String("&"));
        if (text != path.front() && !(path.front().startsWith(QLatin1Char('#')) && text.isEmpty()))
            continue;
        if (path.size() == 1)
            return a;
        if (a->menu())
            return findAction(a->menu(), path.mid(1));
    }
    return nullptr;
}

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDictStyles();
        area = new ScriptArea;
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSize(14);
        area->setFont(mono);
        area->resize(600, 300);
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area));
        area->setFocus();
    }
    void TearDown() override
    {
        delete area;
        ResetDictStyles();
    }

    void setText(const QString& text, int selStart = -1, int selEnd = -1)
    {
        area->setPlainText(text);
        QTextCursor c = area->textCursor();
        c.setPosition(selStart < 0 ? static_cast<int>(text.size()) : selStart);
        if (selEnd >= 0)
            c.setPosition(selEnd, QTextCursor::KeepAnchor);
        area->setTextCursor(c);
    }
    int caret() const { return area->textCursor().position(); }
    QString selected() const { return area->textCursor().selectedText(); }

    // A real right click on the character at a position, through the
    // window. The menu, if one shows, is described into shownMenu, and the
    // entry at path is chosen (an empty path dismisses the menu).
    void rightClickAt(int position, const QStringList& path = {})
    {
        QTextCursor c(area->document());
        c.setPosition(position);
        const QRect r = area->cursorRect(c);
        // Into the right half of the character: the character under the
        // mouse counts, not the nearest gap between characters.
        const int advance = area->fontMetrics().horizontalAdvance(QLatin1Char('m'));
        const QPoint local(r.left() + advance * 3 / 4, r.center().y());
        shownMenu.reset();
        QMetaObject::Connection conn = QObject::connect(area, &ScriptArea::contextMenuShown, [&](QMenu* menu) {
            shownMenu = describe(menu);
            QPointer<QMenu> guard(menu);
            QTimer::singleShot(0, menu, [guard, path] {
                if (!guard)
                    return;
                if (QAction* a = findAction(guard, path))
                    a->trigger();
                if (guard)
                    guard->close();
            });
        });
        QWidget* top = area->window();
        const QPoint at = area->viewport()->mapTo(top, local);
        QTest::mousePress(top->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(top->windowHandle(), Qt::RightButton, {}, at);
        QObject::disconnect(conn);
    }

    ScriptArea* area = nullptr;
    std::optional<QString> shownMenu;
};

TEST_F(ScriptEditor, ReturnAndBraceKeys)
{
    struct Case {
        const char* name;
        QString text;
        int selStart;  // -1: caret at the end
        int selEnd;    // -1: no selection
        QString keys;  // "\r" stands for the Return key
        QString expect;
        int caret;
    };
    const QString t = QStringLiteral("\t");
    const Case cases[] = {
        {"tabs and a blank kept", t + t + QStringLiteral(" x"), -1, -1, QStringLiteral("\r"),
         t + t + QStringLiteral(" x\n") + t + t + QStringLiteral(" "), 8},
        {"no indentation", QStringLiteral("abc"), -1, -1, QStringLiteral("\r"), QStringLiteral("abc\n"), 4},
        {"selection over lines takes its first line", QStringLiteral("  ab\ncd\n    ef"), 3, 9, QStringLiteral("\r"),
         QStringLiteral("  a\n     ef"), 6},
        {"indent of the caret's line, mid line", QStringLiteral("one\n   two"), 8, -1, QStringLiteral("\r"),
         QStringLiteral("one\n   t\n   wo"), 12},
        {"brace completes a block", QStringLiteral("    If x"), -1, -1, QStringLiteral("{"),
         QStringLiteral("    If x{\n        \n    }"), 18},
        {"brace replaces the selection", QStringLiteral("    ab"), 4, 6, QStringLiteral("{"),
         QStringLiteral("    {\n        \n    }"), 14},
        {"closing brace and letters typed as they are", QStringLiteral("x"), -1, -1, QStringLiteral("}y"),
         QStringLiteral("x}y"), 3},
        {"typing inside a completed block", QStringLiteral("  "), -1, -1, QStringLiteral("{a\rb"),
         QStringLiteral("  {\n      a\n      b\n  }"), 19},
    };
    for (const Case& c : cases) {
        setText(c.text, c.selStart, c.selEnd);
        for (QChar k : c.keys) {
            if (k == u'\r')
                QTest::keyClick(area, Qt::Key_Return);
            else
                QTest::keyClicks(area, QString(k));
        }
        EXPECT_EQ(area->toPlainText(), c.expect) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
        EXPECT_TRUE(selected().isEmpty()) << c.name;
    }

    // A completed block is one edit: one undo takes it back whole.
    setText(QStringLiteral("x"));
    QTest::keyClicks(area, QStringLiteral("{"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("x"));
}

TEST_F(ScriptEditor, RightClickSelectsTheWordUnderTheMouse)
{
    // No menu family: the word is still selected, no menu shows.
    const QString text = QStringLiteral("SC_SetStyle(\"<UID>\",\"x\")\n  a = entries.activityId   \nlast");
    struct Case {
        const char* name;
        int click;
        QString selection;  // expected selected text
        int caret;          // expected caret (selection end)
    };
    const int dotted = static_cast<int>(text.indexOf(QLatin1String("entries")));
    const int second = static_cast<int>(text.indexOf(QLatin1Char('\n'))) + 1;
    const int blanks = static_cast<int>(text.indexOf(QLatin1String("   \n"))) + 1;
    const int last = static_cast<int>(text.lastIndexOf(QLatin1Char('\n'))) + 1;
    const Case cases[] = {
        {"letter of a quoted placeholder", static_cast<int>(text.indexOf(QLatin1String("UID"))) + 1,
         QStringLiteral("<UID>"), static_cast<int>(text.indexOf(QLatin1String("<UID>"))) + 5},
        {"after the point of a dotted name", dotted + 9, QStringLiteral("entries.activityId"), dotted + 18},
        {"first letter of a dotted name", dotted, QStringLiteral("entries.activityId"), dotted + 18},
        {"first character of a line: nothing changes", second, QString(), 3},
        {"blank between blanks: caret moves there", blanks, QString(), blanks},
        {"inside the last line", last + 2, QStringLiteral("last"), last + 4},
    };
    for (const Case& c : cases) {
        setText(text, 3);
        rightClickAt(c.click);
        EXPECT_FALSE(shownMenu.has_value()) << c.name;
        EXPECT_EQ(selected(), c.selection) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
    }

    // A long line wraps; a click on a later screen line still finds its word.
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString wrapped = QStringLiteral("first\n") + words.join(QLatin1Char(' '));
    setText(wrapped, 0);
    const int target = static_cast<int>(wrapped.indexOf(QLatin1String("w47")));
    QTextCursor probe(area->document());
    probe.setPosition(target);
    ASSERT_GT(area->cursorRect(probe).top(), area->cursorRect(QTextCursor(area->document()->findBlockByNumber(1))).top())
        << "the line does not wrap";
    rightClickAt(target + 1);
    EXPECT_EQ(selected(), QStringLiteral("w47"));
}

class ScriptMenus : public ScriptEditor {
protected:
    void SetUp() override
    {
        ScriptEditor::SetUp();
        images = PreferencesModule::AppImageDirectory();
        ASSERT_TRUE(images.startsWith(appData.root()));
        area->EditorType = QStringLiteral("script");
        auto one = std::make_shared<Band>();
        one->items << itemWithUID(QStringLiteral("Total")) << itemWithUID(QString())
                   << itemWithUID(QStringLiteral("Heading"));
        auto two = std::make_shared<Band>();
        two->items << itemWithUID(QStringLiteral("Total")) << itemWithUID(QStringLiteral("get row counter"));
        area->aroBand = {one, two};
        StyleDictionary& sheet = EnsureDictStyles();
        for (const char* name : {"Heading", "Red"}) {
            PrintStylePtr style = PrintStyle::Create();
            style->Name = QString::fromLatin1(name);
            sheet.setValue(style->Name, style);
        }
    }
    void addImage(const QString& file)
    {
        QFile f(QDir(images).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    testsupport::TempAppData appData;
    QString images;
};

TEST_F(ScriptMenus, ScriptFamily)
{
    addImage(QStringLiteral("logo.PNG"));
    addImage(QStringLiteral("back.png"));
    addImage(QStringLiteral("notes.txt"));
    const QString commands = QStringLiteral(
        "Commands[Get String Value|Get Integer Value|Get Double Value|Get Row Counter|Set TextItem String "
        "Value|Set Style|Set Picture]");
    const QString uids = QStringLiteral("UIDs[Total|Heading|Total|get row counter]");
    struct Case {
        const char* name;
        QString text;
        QString clickOn;  // the click goes one character into its first occurrence; empty: position 0
        QString menu;
        QStringList choose;
        QString expect;
    };
    const Case cases[] = {
        {"no word: the commands", QStringLiteral("x = 1"), QString(), commands,
         {QStringLiteral("Commands"), QStringLiteral("Get Row Counter")}, QStringLiteral("SC_GetCounterx = 1")},
        {"command template", QString(), QString(), commands, {QStringLiteral("Commands"), QStringLiteral("Set Style")},
         QStringLiteral("SC_SetStyle(\"<UID>\",\"<STYLE>\")")},
        {"placeholder in small letters", QStringLiteral("SC_SetStyle(\"<uid>\",\"<STYLE>\")"), QStringLiteral("uid"),
         uids, {QStringLiteral("UIDs"), QStringLiteral("Heading")}, QStringLiteral("SC_SetStyle(\"Heading\",\"<STYLE>\")")},
        {"a UID that is also a style offers UIDs", QStringLiteral("x Heading y"), QStringLiteral("eading"), uids,
         {QStringLiteral("UIDs"), QStringLiteral("Total")}, QStringLiteral("x Total y")},
        {"a UID named like a command inserts the command", QStringLiteral("x <UID> y"), QStringLiteral("UID"), uids,
         {QStringLiteral("UIDs"), QStringLiteral("get row counter")}, QStringLiteral("x SC_GetCounter y")},
        {"styles show previews and insert the name", QStringLiteral("SC_SetStyle(\"A\",\"<STYLE>\")"),
         QStringLiteral("STYLE"), QStringLiteral("Styles[#|#]"), {QStringLiteral("Styles"), QStringLiteral("#")},
         QStringLiteral("SC_SetStyle(\"A\",\"Heading\")")},
        {"a style name offers the styles", QStringLiteral("x red y"), QStringLiteral("ed"), QStringLiteral("Styles[#|#]"),
         {}, QStringLiteral("x red y")},
        {"images: .png in any case, other files not", QStringLiteral("p <IMAGE>"), QStringLiteral("IMAGE"),
         QStringLiteral("Images[back|logo]"), {QStringLiteral("Images"), QStringLiteral("logo")},
         QStringLiteral("p logo")},
        {"a word that matches nothing: no menu", QStringLiteral("x other y"), QStringLiteral("ther"), QString(), {},
         QStringLiteral("x other y")},
    };
    for (const Case& c : cases) {
        setText(c.text, 0);
        const int at = c.clickOn.isEmpty() ? 0 : static_cast<int>(c.text.indexOf(c.clickOn)) + 1;
        rightClickAt(at, c.choose);
        if (c.menu.isEmpty())
            EXPECT_FALSE(shownMenu.has_value()) << c.name;
        else
            EXPECT_EQ(shownMenu.value_or(QStringLiteral("(none)")), c.menu) << c.name;
        EXPECT_EQ(area->toPlainText(), c.expect) << c.name;
    }

    // An empty image folder still offers an (empty) list for the placeholder.
    QDir(images).removeRecursively();
    QDir().mkpath(images);
    setText(QStringLiteral("p <IMAGE>"), 0);
    rightClickAt(4);
    EXPECT_EQ(shownMenu.value_or(QStringLiteral("(none)")), QStringLiteral("Images[]"));
}

TEST_F(ScriptMenus, SQLiteFamily)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.db"));
    {
        auto db = platform::db::Database::create();
        db->DatabaseFile = path;
        ASSERT_TRUE(db->CreateDatabaseFile());
        db->SQLExecute(QStringLiteral("CREATE TABLE entries (activityId INTEGER, note TEXT)"));
        db->SQLExecute(QStringLiteral("CREATE TABLE people (name TEXT)"));
        ASSERT_FALSE(db->Error());
        db->Close();
    }
    auto source = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    source->setSQLiteDatabaseFile(path);
    source->LoadSchema(nullptr, false);
    ASSERT_EQ(source->ListTablesAndViews().size(), 2);
    area->oDBWrapper = source;
    area->EditorType = source->Type;

    const QString fields = QStringLiteral("entries.activityId|entries.note|people.name");
    const QString functions = QStringLiteral("Functions[abs|coalesce|concatenate|length|lower|max|min|titlecase[") +
                              fields + QStringLiteral("]|trim|upper]");
    const QString fieldLists = QStringLiteral("titlecase[") + fields +
                               QStringLiteral("]|Fields[-|entries[activityId|note]|people[name]]");
    struct Case {
        const char* name;
        QString text;
        QString clickOn;
        QString menu;
        QStringList choose;
        QString expect;
    };
    const Case cases[] = {
        {"no word: the functions", QStringLiteral("a b"), QString(), functions,
         {QStringLiteral("Functions"), QStringLiteral("concatenate")}, QStringLiteral(" || ' ' || a b")},
        {"function template", QString(), QString(), functions, {QStringLiteral("Functions"), QStringLiteral("coalesce")},
         QStringLiteral("coalesce(<FIELD>,<FIELD> or literals)")},
        {"titlecase of a field", QString(), QString(), functions,
         {QStringLiteral("Functions"), QStringLiteral("titlecase"), QStringLiteral("people.name")},
         QStringLiteral("upper(substr(people.name,1,1)) || lower(substr(people.name,2))")},
        {"placeholder offers the field lists", QStringLiteral("abs(<field>)"), QStringLiteral("field"), fieldLists,
         {QStringLiteral("Fields"), QStringLiteral("entries"), QStringLiteral("note")}, QStringLiteral("abs(entries.note)")},
        {"a field's full name offers them too", QStringLiteral("x entries.activityId"), QStringLiteral("activityId"),
         fieldLists, {QStringLiteral("titlecase"), QStringLiteral("entries.activityId")},
         QStringLiteral("x upper(substr(entries.activityId,1,1)) || lower(substr(entries.activityId,2))")},
        {"a dotted word naming no field: no menu", QStringLiteral("x entries.nosuch"), QStringLiteral("nosuch"),
         QString(), {}, QStringLiteral("x entries.nosuch")},
    };
    for (const Case& c : cases) {
        setText(c.text, 0);
        const int at = c.clickOn.isEmpty() ? 0 : static_cast<int>(c.text.indexOf(c.clickOn)) + 1;
        rightClickAt(at, c.choose);
        if (c.menu.isEmpty())
            EXPECT_FALSE(shownMenu.has_value()) << c.name;
        else
            EXPECT_EQ(shownMenu.value_or(QStringLiteral("(none)")), c.menu) << c.name;
        EXPECT_EQ(area->toPlainText(), c.expect) << c.name;
    }

    // Without a data source the functions are still offered, with no fields.
    area->oDBWrapper.reset();
    setText(QString());
    rightClickAt(0);
    EXPECT_EQ(shownMenu.value_or(QStringLiteral("(none)")),
              QStringLiteral("Functions[abs|coalesce|concatenate|length|lower|max|min|titlecase[]|trim|upper]"));
}

} // namespace
