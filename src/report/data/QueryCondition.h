#pragma once
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <nlohmann/json.hpp>

namespace OXB_DatabaseKit {

// One condition of a report's filter, with its run-time prompt settings and
// the answer given at run time.
class QueryCondition {
public:
    // The most brackets a condition opens or closes: as deep as SQLite lets
    // an expression nest.
    static constexpr qint64 kMaxBrackets = 1000;

    QueryCondition() = default;
    explicit QueryCondition(const nlohmann::ordered_json& obj);

    QString AndOr;
    QVector<QPair<QVariant, QVariant>> aroUserValues;  // Left: shown text, Right: value
    bool bIsRuntime = false;
    bool bOptionalSelect = false;
    QString Field;
    qint64 Leading = 0;
    QString Operator;
    QString sInterfaceType;
    QString sMax;
    QString sMin;
    QString sQuery;
    QString sUserLabel;
    QVariant Tag;
    QVariant TagHumanReadable;
    qint64 Trailing = 0;
    QString Type;
    QString Value;

    std::shared_ptr<QueryCondition> Clone() const;
    // The condition as display text; an empty value means the stored Value.
    QString ConditionString(const QString& value = QString()) const;
    // The parameterised form: the condition with "?" for its value, and the
    // value to bind to it.
    QString PreparedString() const;
    QString PreparedValue() const;
    nlohmann::ordered_json SerializeJSON() const;

    // Field n (1-based) of the "|"-separated type descriptor; empty when missing.
    QString TypeField(int n) const;
    // The value a statement compares with: the run-time answer when there is
    // one, else the stored Value. It is in the form a statement takes it: a
    // yes/no answer as 1 or 0, a date, time or date-time answer as the text
    // the database stores.
    QVariant EffectiveSQLValue() const;
    // A run-time answer in the form SQLite stores it: a Boolean as the integer
    // 1 or 0, a date-time as "yyyy-MM-dd HH:mm:ss", a date as "yyyy-MM-dd", a
    // time as "HH:mm:ss"; anything else as its text.
    static QVariant AnswerForSQL(const QVariant& answer);
    // The text a run-time answer is kept as in Value, which the prompt's rows
    // read back into the same answer: a Boolean as "True" or "False", a
    // number as its text, a date-time as "yyyy-MM-dd HH:mm:ss", a date as
    // "yyyy-MM-dd", a time as "HH:mm:ss", a text as it is.
    static QString AnswerText(const QVariant& answer);
    // A run-time condition that holds an answer keeps the answer's text as
    // its Value, so that the next prompt starts from it and a saved report
    // holds it; one without an answer keeps its Value.
    void KeepAnswer();
    // An optional run-time condition without an answer: it does not filter.
    bool IsUnansweredOptional() const;
    // A condition that compares a number field with a value of its own (not
    // one asked for at run time) that does not read as a number, by the rule
    // the run-time prompt reads typed numbers by ("0,5", "12abc", ""). Such a
    // value is compared as text and matches no number, so it is refused
    // where it is entered and before a run.
    bool HasNonNumericValue() const;
};
using QueryConditionPtr = std::shared_ptr<QueryCondition>;

} // namespace OXB_DatabaseKit
