#include "ParamTestSupport.h"

#include "platform/Exceptions.h"
#include "report/preview/ccDynamicBoolean.h"
#include "report/preview/ccDynamicNumeric.h"
#include "report/preview/ccDynamicStrings.h"
#include "report/preview/ccDynamicUserList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <limits>

using namespace paramtest;

namespace {

class ParameterRowsTest : public ParamTest {
protected:
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST_F(ParameterRowsTest, CheckBoxRowSavesByValueType)
{
    struct Case { const char* type; bool tick; QVariant tag; const char* readable; };
    const Case cases[] = {
        {"sqlite|Boolean", true, QVariant(true), "true"},
        {"sqlite|Boolean", false, QVariant(false), "false"},
        {"sqlite|BOOLEAN", true, QVariant(true), "true"},
        {"sqlite|boolean", false, QVariant(false), "false"},
        {"sqlite|Byte", true, QVariant(qint64(1)), "1"},
        {"sqlite|Byte", false, QVariant(qint64(0)), "0"},
        {"Boolean", true, QVariant(qint64(1)), "1"},
    };
    for (const Case& c : cases) {
        ccDynamicBoolean row;
        row.show();
        auto cond = condition("Default", QString::fromUtf8(c.type), QStringLiteral("false"), QStringLiteral("Paid"));
        row.Load(cond, nullptr);
        EXPECT_EQ(row.chkDynamic()->text(), QStringLiteral("Paid"));
        EXPECT_TRUE(row.chkDynamic()->font().bold());
        EXPECT_FALSE(row.chkDynamic()->isChecked());
        if (c.tick)
            QTest::mouseClick(row.chkDynamic(), Qt::LeftButton, {}, QPoint(5, 10));
        EXPECT_TRUE(row.Validate());
        row.Save();
        EXPECT_EQ(cond->Tag.typeId(), c.tag.typeId()) << c.type;
        EXPECT_EQ(cond->Tag, c.tag) << c.type;
        EXPECT_EQ(cond->TagHumanReadable, QVariant(QString::fromUtf8(c.readable))) << c.type;
    }

    // The stored value ticks the box; no Tag leaves it unticked.
    for (const char* value : {"True", "true", "1"}) {
        ccDynamicBoolean row;
        row.Load(condition("Default", "sqlite|Boolean", QString::fromUtf8(value)), nullptr);
        EXPECT_TRUE(row.chkDynamic()->isChecked()) << value;
    }
    ccDynamicBoolean row;
    auto cond = condition("Default", "sqlite|Boolean");
    cond->Tag = QVariant();
    row.Load(cond, nullptr);
    EXPECT_FALSE(row.chkDynamic()->isChecked());
    EXPECT_THROW(ccDynamicBoolean().Save(), platform::NilObjectException);
}

TEST_F(ParameterRowsTest, TextRowSavesExactlyWhatWasTyped)
{
    ccDynamicStrings row;
    row.show();
    auto cond = condition("Default", "sqlite|String", QStringLiteral("stored"), QStringLiteral("Customer"));
    row.Load(cond, nullptr);
    EXPECT_EQ(row.lblPrompt()->text(), QStringLiteral("Customer"));
    EXPECT_TRUE(row.lblPrompt()->font().bold());
    EXPECT_EQ(row.txtData()->text(), QStringLiteral("stored"));

    type(row.txtData(), QStringLiteral("  Smith & Co  "));
    EXPECT_TRUE(row.Validate());
    row.Save();
    EXPECT_EQ(cond->Tag, QVariant(QStringLiteral("  Smith & Co  ")));
    EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("  Smith & Co  ")));
    EXPECT_EQ(cond->Value, QStringLiteral("stored"));

    type(row.txtData(), QString());
    row.Save();
    EXPECT_EQ(cond->Tag.typeId(), QMetaType::QString);
    EXPECT_EQ(cond->Tag.toString(), QString());

    ccDynamicStrings empty;
    auto nil = condition("Default", "sqlite|String");
    nil->Tag = QVariant();
    empty.Load(nil, nullptr);
    EXPECT_TRUE(empty.txtData()->text().isEmpty());
    EXPECT_EQ(empty.lblPrompt()->text(), QString());
}

TEST_F(ParameterRowsTest, ErrorFillCoversTheWholeRowUntilItPassesAgain)
{
    ccDynamicUserList row;
    row.resize(400, 50);
    row.Load(condition("User", "", QString(), QStringLiteral("Pick")), nullptr);
    EXPECT_FALSE(row.Validate());
    EXPECT_TRUE(row.bError());
    const QImage marked = row.grab().toImage();
    EXPECT_EQ(marked.pixel(1, 1) & 0xFFFFFF, 0xFFA2A1u);
    EXPECT_EQ(marked.pixel(398, 48) & 0xFFFFFF, 0xFFA2A1u);
    // Behind the transparent prompt label too.
    EXPECT_EQ(marked.pixel(300, 10) & 0xFFFFFF, 0xFFA2A1u);

    ccDynamicStrings text;
    text.setbError(true);
    EXPECT_TRUE(text.Validate());
    EXPECT_FALSE(text.bError());
    const QImage clear = text.grab().toImage();
    EXPECT_NE(clear.pixel(1, 1) & 0xFFFFFF, 0xFFA2A1u);
}

TEST_F(ParameterRowsTest, NumericLimitsLine)
{
    struct Case { const char* min; const char* max; const char* line; };
    const Case cases[] = {
        {"1", "10", "Minimum Value: 1 Maximum Value: 10"},
        {"", "10", "Maximum Value: 10"},
        {"2.9", "", "Minimum Value: 2.9"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ccDynamicNumeric row;
        auto cond = condition("Default", "sqlite|Integer", QStringLiteral("3"), QStringLiteral("Count"));
        cond->sMin = QString::fromUtf8(c.min);
        cond->sMax = QString::fromUtf8(c.max);
        row.Load(cond, nullptr);
        EXPECT_EQ(row.lblMinMax()->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(row.txtData()->text(), QStringLiteral("3"));
    }
    for (const char* type : {"sqlite|Double", "sqlite|double", "sqlite|Decimal", "sqlite|Integer", "Integer"}) {
        ccDynamicNumeric row;
        row.Load(condition("Default", QString::fromUtf8(type)), nullptr);
        EXPECT_EQ(row.bDouble, QString::fromUtf8(type).contains(QLatin1String("ouble"), Qt::CaseInsensitive)
                                   || QString::fromUtf8(type).contains(QLatin1String("Decimal")))
            << type;
    }
}

TEST_F(ParameterRowsTest, NumericValidation)
{
    const QString notNumeric = QStringLiteral("Validation Error | What you entered is not a numeric value.");
    const auto less = [](const char* m) {
        return QStringLiteral("Validation Error | The value entered is less than the minimum value (%1)")
            .arg(QString::fromUtf8(m));
    };
    const auto greater = [](const char* m) {
        return QStringLiteral("Validation Error | The value entered is greater than the minimum value (%1)")
            .arg(QString::fromUtf8(m));
    };
    struct Case { const char* type; const char* min; const char* max; const char* entry; bool ok; bool marked; QString box; };
    const Case cases[] = {
        {"sqlite|Integer", "1", "10", "1", true, false, {}},
        {"sqlite|Integer", "1", "10", "10", true, false, {}},
        {"sqlite|Integer", "1", "10", "0", false, true, less("1")},
        {"sqlite|Integer", "1", "10", "11", false, true, greater("10")},
        {"sqlite|Integer", "2.9", "", "2", true, false, {}},
        {"sqlite|Integer", "2.9", "", "1", false, true, less("2.9")},
        {"sqlite|Double", "2.9", "", "2.95", true, false, {}},
        {"sqlite|Double", "2.9", "", "2.85", false, true, less("2.9")},
        {"sqlite|Double", "", "100", "100.5", false, true, greater("100")},
        {"sqlite|Integer", "20", "10", "15", false, true, less("20")},
        {"sqlite|Integer", "", "", "abc", false, false, notNumeric},
        {"sqlite|Integer", "", "", "", false, false, notNumeric},
        {"sqlite|Integer", "", "", "?", false, false, notNumeric},
        {"sqlite|Integer", "", "", "12abc", false, false, notNumeric},
        {"sqlite|Integer", "", "", " -7.9 ", true, false, {}},
        // Outside the 64-bit range an integer entry is not a number.
        {"sqlite|Integer", "", "", "9223372036854775807", true, false, {}},
        {"sqlite|Integer", "", "", "9223372036854775808", false, false, notNumeric},
        {"sqlite|Integer", "", "", "-1e30", false, false, notNumeric},
        {"sqlite|Double", "", "", "1e30", true, false, {}},
        {"sqlite|Double", "", "", "1e999", false, false, notNumeric},
        // Limits beyond the range clamp to its ends.
        {"sqlite|Integer", "", "1e30", "9223372036854775807", true, false, {}},
        {"sqlite|Integer", "-1e30", "", "-9223372036854775808", true, false, {}},
        {"sqlite|Integer", "1e30", "", "9223372036854775806", false, true, less("1e30")},
        // A limit is the number its text begins with.
        {"sqlite|Integer", "5 units", "", "4", false, true, less("5 units")},
    };
    for (const Case& c : cases) {
        prompter.boxes.clear();
        ccDynamicNumeric row;
        row.show();
        auto cond = condition("Default", QString::fromUtf8(c.type), QStringLiteral("0"));
        cond->sMin = QString::fromUtf8(c.min);
        cond->sMax = QString::fromUtf8(c.max);
        row.Load(cond, nullptr);
        type(row.txtData(), QString::fromUtf8(c.entry));
        // Marked by an earlier failure first: the numeric test clears the mark.
        row.setbError(true);
        EXPECT_EQ(row.Validate(), c.ok) << c.type << " " << c.entry;
        EXPECT_EQ(row.bError(), c.marked) << c.entry;
        if (c.box.isEmpty())
            EXPECT_TRUE(prompter.boxes.isEmpty()) << c.entry;
        else
            EXPECT_EQ(prompter.boxes, QStringList{c.box}) << c.entry;
        EXPECT_EQ(cond->Tag, QVariant(QStringLiteral("0")));
        EXPECT_EQ(row.txtData()->text(), QString::fromUtf8(c.entry));
    }
}

TEST_F(ParameterRowsTest, NumericSaveAndUnreadableLimits)
{
    struct Case { const char* type; const char* entry; QVariant tag; };
    const Case cases[] = {
        {"sqlite|Integer", "-7.9", QVariant::fromValue<qint64>(-7)},
        {"sqlite|Integer", "42", QVariant::fromValue<qint64>(42)},
        {"sqlite|Integer", "9223372036854775807", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max())},
        {"sqlite|Double", "0.50", QVariant(0.5)},
        {"sqlite|Decimal", "-2.25", QVariant(-2.25)},
    };
    for (const Case& c : cases) {
        ccDynamicNumeric row;
        auto cond = condition("Default", QString::fromUtf8(c.type), QStringLiteral("?"));
        row.Load(cond, nullptr);
        EXPECT_EQ(row.txtData()->text(), QStringLiteral("?"));
        row.txtData()->setText(QString::fromUtf8(c.entry));
        ASSERT_TRUE(row.Validate());
        row.Save();
        EXPECT_EQ(cond->Tag.typeId(), c.tag.typeId()) << c.entry;
        EXPECT_EQ(cond->Tag, c.tag) << c.entry;
        EXPECT_EQ(cond->TagHumanReadable, QVariant(QString::fromUtf8(c.entry)));
    }

    // A limit without any number in it is a fault of the report, said clearly.
    struct Bad { const char* min; const char* max; const char* message; };
    const Bad bad[] = {
        {"low", "", "The min value is not a numeric value."},
        {"", "n/a", "The max value is not a numeric value."},
        {" ", "", "The min value is not a numeric value."},
    };
    for (const Bad& b : bad) {
        ccDynamicNumeric row;
        auto cond = condition("Default", "sqlite|Double");
        cond->sMin = QString::fromUtf8(b.min);
        cond->sMax = QString::fromUtf8(b.max);
        try {
            row.Load(cond, nullptr);
            ADD_FAILURE() << "no error for " << b.min << b.max;
        } catch (const platform::UnsupportedFormatException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(b.message));
        }
    }
}

TEST_F(ParameterRowsTest, ValueListRow)
{
    const auto pairs = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        QVector<QPair<QVariant, QVariant>> out;
        for (const auto& p : list)
            out.append({QVariant(QString::fromUtf8(p.first)), QVariant(QString::fromUtf8(p.second))});
        return out;
    };
    {
        ccDynamicUserList row;
        row.show();
        auto cond = condition("User", "sqlite|String", QString(), QStringLiteral("Status"));
        cond->aroUserValues = pairs({{"Open", "O"}, {"Closed", "C"}});
        cond->bOptionalSelect = true;  // ignored by this row
        row.Load(cond, nullptr);
        ASSERT_EQ(row.pmList()->count(), 2);
        EXPECT_EQ(row.pmList()->itemText(0), QStringLiteral("Open"));
        EXPECT_EQ(row.pmList()->itemText(1), QStringLiteral("Closed"));
        EXPECT_EQ(row.pmList()->currentIndex(), -1);
        EXPECT_FALSE(row.Validate());
        EXPECT_EQ(prompter.boxes, QStringList{QStringLiteral("Validation Error | The popup has no selection.")});

        // Choose Closed with the keyboard.
        row.pmList()->setFocus();
        QTest::keyClick(row.pmList(), Qt::Key_Down);
        QTest::keyClick(row.pmList(), Qt::Key_Down);
        ASSERT_EQ(row.pmList()->currentIndex(), 1);
        EXPECT_TRUE(row.Validate());
        EXPECT_FALSE(row.bError());
        row.Save();
        EXPECT_EQ(cond->Tag, QVariant(QStringLiteral("C")));
        EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("Closed")));
    }
    struct Case { const char* value; int selected; };
    const Case cases[] = {{"C", 1}, {"O", 0}, {"X", -1}, {"", -1}};
    for (const Case& c : cases) {
        ccDynamicUserList row;
        auto cond = condition("User", "", QString::fromUtf8(c.value));
        cond->aroUserValues = pairs({{"Open", "O"}, {"Closed", "C"}, {"Also open", "O"}});
        row.Load(cond, nullptr);
        EXPECT_EQ(row.pmList()->currentIndex(), c.selected) << c.value;
    }
    // A number tag is matched by its text form.
    ccDynamicUserList row;
    auto cond = condition("User", "", QStringLiteral("2"));
    cond->aroUserValues = {{QVariant(QStringLiteral("one")), QVariant(qint64(1))},
                           {QVariant(QStringLiteral("two")), QVariant(qint64(2))}};
    row.Load(cond, nullptr);
    EXPECT_EQ(row.pmList()->currentIndex(), 1);
    row.Save();
    EXPECT_EQ(cond->Tag, QVariant(qint64(2)));
}
