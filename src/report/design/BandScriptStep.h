#pragma once
#include "report/design/PrintBand.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

namespace OXB_PrintKit {

class ScriptMaster;

// The band-script step of one report run: runs a band copy's Script against
// one output row and says what the run must report.
//
// Each distinct script text is compiled once per run and its program kept
// (one engine per text), so the rows of a band compile its script once; a
// text that failed to compile is not compiled again and its errors are logged
// once. Everything but Interrupt() belongs to the run's own thread.
class BandScriptStep {
public:
    // stepBudget: calls and backward jumps one row's script may take (0: no
    // budget, only Interrupt() stops a script).
    explicit BandScriptStep(qint64 stepBudget = kDefaultStepBudget);
    ~BandScriptStep();

    static constexpr qint64 kDefaultStepBudget = 10'000'000;
    BandScriptStep(const BandScriptStep&) = delete;
    BandScriptStep& operator=(const BandScriptStep&) = delete;

    // Runs band's Script for one row: a ScriptContext over the band (the
    // row's own copy, which the script changes), the row's fields (names and
    // values by position; of names that differ only in case the later value
    // wins) and the band's row counter, which the run keeps.
    //
    // Answers the entry the run lists once among its script errors (it drops
    // entries it holds already, case ignored), or the empty text:
    // - a script that does not compile: not run; the entry is the band's label
    //   ("Break" and "Trailing" bands: BandType + "_" + GroupBy; others the
    //   BandType), a line end, then the compiler message with its line;
    // - a script the step budget stopped: what it changed so far stays; the
    //   entry is the label, a line end and the reason; that script text is not
    //   run again until Reset (later rows keep their band as designed), so a
    //   runaway script costs one budget per run, not one per row;
    // - any other runtime error (a stack overflow, an index out of bounds):
    //   the changes made before it stay; the first one of a script text gives
    //   the label, a line end and the reason, later ones only reach the debug
    //   log;
    // - a run stopped by Interrupt(): only the debug log hears of it, the
    //   changes made before it stay, the answer is empty;
    // - an empty Script or no band: nothing happens, the answer is empty.
    // LastErrorAtRunTime() tells whether a non-empty answer came from a
    // running script (the run tells the user at once) or from the compiler.
    QString operator()(const BandPtr& band, const QStringList& fieldNames, const QVariantList& values,
                       qint64 counter);

    bool LastErrorAtRunTime() const { return m_lastAtRunTime; }

    // Stops the script that runs now and every later one (each ends as a
    // runtime error). Safe from any thread; for the run's stop.
    void Interrupt();
    // Starts a new run: forgets the compiled programs, the scripts stopped by
    // their budget and an earlier Interrupt().
    void Reset();
    bool isInterrupted() const { return m_interrupted.load(std::memory_order_acquire); }

    // Number of compiles so far (each distinct text once).
    qint64 CompileCount() const { return m_compiles; }

    // The label of a band in the run's script-error entries.
    static QString BandLabel(const PrintBand& band);

private:
    struct Compiled;
    Compiled& engineFor(const QString& source);

    mutable QMutex m_mutex;  // guards m_engines against Interrupt() from another thread
    QHash<QString, std::shared_ptr<Compiled>> m_engines;
    const qint64 m_stepBudget;
    std::atomic<bool> m_interrupted{false};
    qint64 m_compiles = 0;
    bool m_lastAtRunTime = false;
};

} // namespace OXB_PrintKit
