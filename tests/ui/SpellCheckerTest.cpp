#include "platform/DebugLog.h"
#include "ui/SpellChecker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

void writeDictionaryFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A small Hunspell dictionary in a folder of its own.
void writeDictionary(const QString& folder, const QString& name, const QStringList& words)
{
    writeDictionaryFile(QDir(folder).filePath(name + QStringLiteral(".aff")), "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzqxj\n");
    writeDictionaryFile(QDir(folder).filePath(name + QStringLiteral(".dic")),
              QByteArray::number(words.size()) + '\n' + words.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// The ranges of a block drawn with the spelling underline.
QList<std::pair<int, int>> underlined(const QTextBlock& block)
{
    QList<std::pair<int, int>> out;
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out << std::pair<int, int>(r.start, r.length);
    return out;
}

class SpellCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeDictionary(dir.path(), QStringLiteral("en_US"),
                        {QStringLiteral("the"), QStringLiteral("quick"), QStringLiteral("brown"), QStringLiteral("fox"),
                         QStringLiteral("isn't")});
        ui::SpellDictionary::setSearchFolders({dir.path()});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(previous);
        ui::SpellDictionary::setSearchFolders({});
    }
    QTemporaryDir dir;
    const QLocale previous;
};

} // namespace

TEST(SpellDictionaryLookup, TakesOnlyADictionaryOfTheUsersLanguage)
{
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    writeDictionary(a.path(), QStringLiteral("de_DE"), {QStringLiteral("der")});
    writeDictionary(b.path(), QStringLiteral("en_GB"), {QStringLiteral("the")});
    writeDictionary(b.path(), QStringLiteral("en_US"), {QStringLiteral("the")});
    writeDictionary(b.path(), QStringLiteral("fr"), {QStringLiteral("le")});
    // A word file without its affix file is no dictionary.
    writeDictionaryFile(QDir(b.path()).filePath(QStringLiteral("nl_NL.dic")), "1\nde\n");
    const QStringList folders{a.path(), b.path()};
    const QString none;
    const struct {
        const char* language;
        QString expected;
    } cases[] = {
        {"de_DE", QDir(a.path()).filePath(QStringLiteral("de_DE.dic"))},
        {"de_AT", QDir(a.path()).filePath(QStringLiteral("de_DE.dic"))},  // another country of the language
        {"fr_CA", QDir(b.path()).filePath(QStringLiteral("fr.dic"))},     // the language alone
        {"en_GB", QDir(b.path()).filePath(QStringLiteral("en_GB.dic"))},
        {"en_US", QDir(b.path()).filePath(QStringLiteral("en_US.dic"))},
        {"en_AU", QDir(b.path()).filePath(QStringLiteral("en_GB.dic"))},  // the first of the language's others
        // The C locale's texts are English.
        {"", QDir(b.path()).filePath(QStringLiteral("en_US.dic"))},
        {"C", QDir(b.path()).filePath(QStringLiteral("en_US.dic"))},
        // No dictionary of the language: no other language stands in.
        {"nl_NL", none}, // its dictionary is broken
        {"it_IT", none},
        {"ja_JP", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::SpellDictionary::findDictionary(folders, QString::fromLatin1(c.language)), c.expected)
            << c.language;
    // Not even for an English user.
    EXPECT_TRUE(ui::SpellDictionary::findDictionary({a.path()}, QStringLiteral("en_US")).isEmpty());
    QTemporaryDir empty;
    EXPECT_TRUE(ui::SpellDictionary::findDictionary({empty.path(), QStringLiteral("/nonexistent")}, QStringLiteral("en_US")).isEmpty());
}

// The user's language is German; the dictionaries installed are the test's.
class GermanUserSpelling : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeDictionary(dir.path(), QStringLiteral("en_US"),
                        {QStringLiteral("window"), QStringLiteral("check"), QStringLiteral("size")});
        ui::SpellDictionary::setSearchFolders({dir.path()});
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        QLocale::setDefault(previous);
        ui::SpellDictionary::setSearchFolders({});
    }
    QTemporaryDir dir;
    const QLocale previous;
    const QString text = QStringLiteral("Fenster prüfen Größe Fenstr");
};

TEST_F(GermanUserSpelling, WithoutAGermanDictionaryNothingIsUnderlined)
{
    platform::DebugLogCapture log;
    QTextEdit edit;
    auto* checker = new ui::SpellChecker(&edit);
    edit.setPlainText(text);
    EXPECT_FALSE(checker->hasDictionary());
    EXPECT_TRUE(underlined(edit.document()->firstBlock()).isEmpty());
    EXPECT_TRUE(checker->misspelt(text).isEmpty());
    EXPECT_TRUE(checker->suggestionsAt(1).isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("de_DE"))) << log.lines().first().toStdString();
}

TEST_F(GermanUserSpelling, AGermanDictionaryChecksTheGermanWords)
{
    writeDictionary(dir.path(), QStringLiteral("de_DE"),
                    {QStringLiteral("Fenster"), QStringLiteral("prüfen"), QStringLiteral("Größe")});
    QTextEdit edit;
    auto* checker = new ui::SpellChecker(&edit);
    edit.setPlainText(text);
    ASSERT_TRUE(checker->hasDictionary());
    EXPECT_EQ(checker->misspelt(text), QStringList{QStringLiteral("Fenstr")});
    // Only the misspelt word is underlined, the umlauts of the others read.
    EXPECT_EQ(underlined(edit.document()->firstBlock()), (QList<std::pair<int, int>>{{21, 6}}));
    EXPECT_EQ(checker->suggestionsAt(23).value(0), QStringLiteral("Fenster"));
}

TEST_F(SpellCheckerTest, UnderlinesMisspeltWordsWhileTyping)
{
    EXPECT_FALSE(ui::SpellDictionary::isOpen());
    QTextEdit edit;
    auto* checker = new ui::SpellChecker(&edit);
    EXPECT_TRUE(ui::SpellDictionary::isOpen());
    ASSERT_TRUE(checker->hasDictionary());
    EXPECT_EQ(ui::SpellChecker::of(&edit), checker);

    edit.setPlainText(QStringLiteral("The qiuck brown fox"));
    EXPECT_EQ(underlined(edit.document()->firstBlock()), (QList<std::pair<int, int>>{{4, 5}}));

    // Typing a word completes it: the underline follows the text.
    QTextCursor c(edit.document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" jumpz"));
    EXPECT_EQ(underlined(edit.document()->firstBlock()), (QList<std::pair<int, int>>{{4, 5}, {20, 5}}));

    // Identifiers, numbers, quotes and single letters are left alone.
    EXPECT_EQ(checker->misspelt(QStringLiteral("'the' isn't LoadHook x2 a 42 fox_bar Brwn QUIKC")),
              (QStringList{QStringLiteral("Brwn"), QStringLiteral("QUIKC")}));
}

TEST_F(SpellCheckerTest, TheContextMenuOffersSuggestionsThatReplaceTheWord)
{
    QPlainTextEdit edit;
    auto* checker = new ui::SpellChecker(&edit);
    edit.resize(400, 200);
    edit.setPlainText(QStringLiteral("The qiuck fox"));
    EXPECT_EQ(checker->wordAt(6), QStringLiteral("qiuck"));
    EXPECT_EQ(checker->suggestionsAt(6).value(0), QStringLiteral("quick"));
    EXPECT_TRUE(checker->suggestionsAt(1).isEmpty()); // spelt right

    QTextCursor c(edit.document());
    c.setPosition(6);
    const QPoint onWord = edit.cursorRect(c).center();
    std::unique_ptr<QMenu> menu(checker->createContextMenu(onWord));
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* first = menu->actions().first();
    EXPECT_EQ(first->text(), QStringLiteral("quick"));
    first->trigger();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("The quick fox"));
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("The qiuck fox"));

    // Over a word spelt right, the standard menu alone.
    c.setPosition(11);
    std::unique_ptr<QMenu> plain(checker->createContextMenu(edit.cursorRect(c).center()));
    std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
    EXPECT_EQ(plain->actions().size(), standard->actions().size());
}

TEST_F(SpellCheckerTest, TheDictionaryIsSharedAndClosedWithTheLastChecker)
{
    auto a = std::make_unique<QTextEdit>();
    auto b = std::make_unique<QTextEdit>();
    new ui::SpellChecker(a.get());
    new ui::SpellChecker(b.get());
    EXPECT_TRUE(ui::SpellDictionary::isOpen());
    a.reset();
    EXPECT_TRUE(ui::SpellDictionary::isOpen());
    b.reset();
    EXPECT_FALSE(ui::SpellDictionary::isOpen());
}

TEST(SpellCheckerWithoutDictionary, UnderlinesNothingAndLogsOneLine)
{
    QTemporaryDir empty;
    ui::SpellDictionary::setSearchFolders({empty.path()});
    platform::DebugLogCapture log;
    QTextEdit a, b;
    auto* checker = new ui::SpellChecker(&a);
    new ui::SpellChecker(&b);
    EXPECT_FALSE(checker->hasDictionary());
    a.setPlainText(QStringLiteral("Nothing qiuck zzzz"));
    EXPECT_TRUE(underlined(a.document()->firstBlock()).isEmpty());
    EXPECT_TRUE(checker->misspelt(a.toPlainText()).isEmpty());
    EXPECT_TRUE(checker->suggestionsAt(9).isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Spell checking is off"))) << log.lines().first().toStdString();
    ui::SpellDictionary::setSearchFolders({});
}
