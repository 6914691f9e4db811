#pragma once
#include <QLocale>
#include <QString>

// Durations as users type them into a duration field, and what each window
// that takes one must make of them. The screenshot browser and the entry
// browser read them alike; the field's earlier value in every case is 0.75.
namespace typeddurations {

struct Case {
    const char* typed;
    double stored; // hours in time.db after the field is left
    bool refused;  // a box quoting the text as typed, the stored 0.75 kept
};

inline constexpr double kBefore = 0.75;

inline constexpr Case kCases[] = {
    {"0,5", 0.5, false},   {"1,5", 1.5, false},  {"1,25", 1.25, false}, {"0.5", 0.5, false},
    {"1:30", 1.5, false},  {" 2 ", 2, false},    {",5", 0.5, false},    {"1,5h", 1.5, false},
    {"1,2,5", kBefore, true}, {"1,5.5", kBefore, true}, {"1,5:30", kBefore, true}, {"abc", kBefore, true},
    {"24,5", kBefore, true},
};

// The locales the table runs under: what the user's desktop is set to plays
// no part in how a typed duration reads.
inline const QLocale kLocales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::German, QLocale::Germany),
                                   QLocale(QLocale::Japanese, QLocale::Japan)};

// Sets the default locale for a scope and puts the old one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

} // namespace typeddurations
