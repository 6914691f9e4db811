#include "entries/ksEntryBrowserPublish.h"
#include "entries/DurationCalc.h"
#include "entries/DurationText.h"
#include "entries/EntryBrowserHooks.h"
#include "entries/EntryDates.h"
#include "entries/PublishBundle.h"
#include "entries/ksEntryBrowser.h"
#include "entries/ksEntryBrowserHeader.h"
#include "entries/ksEntryBrowserRow.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "app/PublishTargets.h"
#include "app/VIRariva.h"
#include "capture/ActivityLists.h"
#include "capture/TimeEntries.h"
#include "capture/Zoruvudiror.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "ui/Anchors.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QFile>
#include <QThread>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <vector>

int ksEntryBrowserPublish::LastTargetIndex = -1;

namespace {

const QString kAPP = QStringLiteral("APP");

Engine& engine()
{
    return RequireEngine();
}

void showLogWindow(Engine& e)
{
    if (e.hooks.showLogWindow)
        e.hooks.showLogWindow();
}

// Restores a flag when the scope ends, also through an exception.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = m_old; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// The pane's designed size, and where its controls begin (locked to its
// right edge, so that they begin this far from it at any width).
constexpr int kDesignWidth = 878;
constexpr int kBarHeight = 52;
constexpr int kControlsFromRight = kDesignWidth - 325;
// The note on entries left out: beside the controls, up to them, as high as
// the bar leaves it; else on a line of its own above them.
constexpr int kNoteLeft = 20;
constexpr int kNoteGap = 10;
constexpr int kNoteTop = 4;
constexpr int kNoteBesideHeight = kBarHeight - 2 * kNoteTop;
// The controls' line: from their highest top (12) to the bar's bottom.
constexpr int kControlsLine = kBarHeight - 12;

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Never pressed by Return or Escape: publishing takes a deliberate click.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setEnabled(false);
    return b;
}

// A row of the week and the duration calculated for it.
struct Calculated {
    QPointer<ksEntryBrowserRow> row;
    qint64 duration;
};

// Writes the calculated durations into their rows and saves each row, all in
// one transaction that is committed once at the end. Each row's save has a
// savepoint of its own inside it: a row the database refuses is rolled back
// alone and left as its own failed save leaves it (marked, and told by the
// window), and the others go on. False when the run's transaction as a whole could
// not be had (its start, its commit, or the database dropping it): then
// nothing of the run stays, neither in time.db nor in the rows, the
// connection holds no transaction, and the user has been told once. Any other
// failure ends the run where it occurs, the rows saved before it committed,
// the failing row's field empty again, and goes on to the caller.
bool saveCalculated(Engine& e, const std::vector<Calculated>& calculated)
{
    if (!e.TimeDB)
        throw platform::NilObjectException(QStringLiteral("The time database is not open."));
    const platform::db::DatabasePtr db = e.TimeDB;
    // What a rollback of the run gives back to the rows: their keys (a row
    // with a pending move is moved by its save) and their empty fields.
    struct Before {
        QPointer<ksEntryBrowserRow> row;
        QString key;
        QDateTime dateTime;
        bool written = false; // its save went into the transaction
        bool tried = false;   // its save was made (and failed, unless written)
    };
    std::vector<Before> rows;
    rows.reserve(calculated.size());
    for (const Calculated& c : calculated)
        rows.push_back({c.row, c.row ? c.row->EntryKey : QString(), c.row ? c.row->EntryDateTime : QDateTime()});

    bool failed = false;
    QString reason;
    const auto fail = [&] {
        failed = true;
        reason = modScreenshots::TimeEntries::FailureInUserWords(int(db->ErrorCode()), db->ErrorMessage());
    };
    // The run's own transaction, or a savepoint inside one a caller holds.
    const bool own = !db->inTransaction();
    // Ends the run's transaction: committed, or (failed) all of it undone. A
    // commit that fails (another program reading time.db) leaves SQLite's
    // transaction open: a plain rollback ends it without waiting again, and
    // with it the lock on the file.
    const auto finish = [&] {
        if (!failed) {
            db->SQLExecute(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE calculate_durations"));
            if (db->Error())
                fail();
        }
        if (failed) {
            db->RollbackWork(QStringLiteral("calculate_durations"), own);
            for (const Before& b : rows) {
                if (!b.row)
                    continue;
                b.row->EntryKey = b.key;
                b.row->EntryDateTime = b.dateTime;
                b.row->txtDuration()->setText(QString());
            }
            e.Log(QStringLiteral("APP"), QStringLiteral("Calculate Durations saved nothing: ") + reason, false);
            platform::prompter().ErrorBox(QStringLiteral("The durations could not be saved, and nothing was changed: ") + reason
                                              + QLatin1Char('.'),
                                          platform::MessageDialogSpec::Icon::Caution);
            return;
        }
        for (const Before& b : rows) {
            if (b.row && b.tried)
                b.row->EntryCommitted(b.written);
        }
    };
    // Each row's savepoint, prepared once for the run.
    const platform::db::PreparedStatementPtr rowSavepoint = db->Prepare(QStringLiteral("SAVEPOINT calculate_row"));
    const platform::db::PreparedStatementPtr rowRelease = db->Prepare(QStringLiteral("RELEASE calculate_row"));
    // Takes a row's writes back to its savepoint and gives the row its key
    // again. False when the run's transaction is gone with them.
    const auto rollBackRow = [&](Before& b) {
        const platform::db::ErrorState error = db->errorState();
        db->SQLExecute(QStringLiteral("ROLLBACK TO calculate_row"));
        const bool kept = !db->Error();
        rowRelease->SQLExecute();
        db->restoreErrorState(error);
        if (b.row) {
            b.row->EntryKey = b.key;
            b.row->EntryDateTime = b.dateTime;
        }
        return kept && db->inTransaction();
    };

    // The write lock is taken at the start: when another program is writing,
    // the run waits for it once and is told once, rather than once per row.
    db->SQLExecute(own ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT calculate_durations"));
    if (db->Error())
        fail();
    for (std::size_t i = 0; i < calculated.size() && !failed; ++i) {
        Before& b = rows[i];
        if (!b.row)
            continue; // a message box of an earlier save let the week change
        rowSavepoint->SQLExecute();
        if (db->Error()) {
            fail();
            break;
        }
        b.tried = true;
        b.row->txtDuration()->setText(entries::FormatDurationText(calculated[i].duration));
        bool written = false;
        try {
            written = b.row->WriteEntry();
        } catch (...) {
            // The run ends here: this row's writes go, those before it are
            // committed; the failure itself is told where it is caught. The
            // row shows no duration time.db does not hold, so that the next
            // run calculates it again.
            b.tried = false;
            if (!rollBackRow(b))
                fail();
            if (b.row)
                b.row->txtDuration()->setText(QString());
            finish();
            throw;
        }
        if (written) {
            rowRelease->SQLExecute();
            if (db->Error()) {
                fail();
                break;
            }
            b.written = true;
        } else if (!rollBackRow(b)) {
            // The database ended the whole transaction with the row's
            // failure: the rows before it are gone too.
            fail();
        }
    }
    finish();
    return !failed;
}

} // namespace

ksEntryBrowserPublish::ksEntryBrowserPublish(ksEntryBrowser* window, QWidget* parent) : QWidget(parent), m_window(window)
{
    setObjectName(QStringLiteral("ksEntryBrowserPublish"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, kBarHeight);
    m_anchors = new ui::Anchors(this);

    m_rect = new QFrame(this);
    m_rect->setObjectName(QStringLiteral("Rectangle1"));
    m_rect->setFrameShape(QFrame::NoFrame);
    FillRectangle(m_rect, QColor(37, 37, 37));
    m_anchors->place(m_rect, QRect(0, 0, kDesignWidth, kBarHeight), ui::LockAll);

    m_popPublishTargets = new QComboBox(m_rect);
    m_popPublishTargets->setObjectName(QStringLiteral("popPublishTargets"));
    m_anchors->place(m_popPublishTargets, QRect(404, 14, 176, 20), ui::LockRight | ui::LockBottom);

    m_label5 = new QLabel(QStringLiteral("Publish to"), m_rect);
    m_label5->setObjectName(QStringLiteral("Label5"));
    m_label5->setTextInteractionFlags(Qt::NoTextInteraction);
    m_anchors->place(m_label5, QRect(325, 15, 75, 20), ui::LockRight | ui::LockBottom);

    m_lblLeftOut = new QLabel(m_rect);
    m_lblLeftOut->setObjectName(QStringLiteral("lblLeftOut"));
    m_lblLeftOut->setTextInteractionFlags(Qt::NoTextInteraction);
    m_lblLeftOut->setWordWrap(true);
    m_lblLeftOut->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblLeftOut->hide();
    // Placed by layoutNote: where it goes depends on the room its text needs.
    m_lblLeftOut->setGeometry(noteRect(kDesignWidth, kBarHeight));

    m_btnPublish = makeButton(m_rect, QStringLiteral("btnPublish"), QStringLiteral("Publish Now"));
    m_anchors->place(m_btnPublish, QRect(741, 12, 117, 20), ui::LockRight | ui::LockBottom);

    m_btnCalculate = makeButton(m_rect, QStringLiteral("btnCalculate"), QStringLiteral("Calculate Durations"));
    m_anchors->place(m_btnCalculate, QRect(592, 13, 137, 20), ui::LockRight | ui::LockBottom);

    for (QLineEdit** f : {&m_txtNavKeys, &m_txtNavKeys1}) {
        *f = new QLineEdit(this);
        (*f)->setFrame(true);
        (*f)->installEventFilter(this);
        m_anchors->place(*f, QRect(96, -56, 80, 22), ui::LockLeft | ui::LockTop);
    }
    m_txtNavKeys->setObjectName(QStringLiteral("txtNavKeys"));
    m_txtNavKeys1->setObjectName(QStringLiteral("txtNavKeys1"));

    setTabOrder(m_popPublishTargets, m_btnCalculate);
    setTabOrder(m_btnCalculate, m_btnPublish);

    connect(m_popPublishTargets, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            popPublishTargets_Change();
    });
    connect(m_btnPublish, &QPushButton::clicked, this, [this] { btnPublish_Action(); });
    connect(m_btnCalculate, &QPushButton::clicked, this, [this] { btnCalculate_Action(); });

    // The pop-up's own open fills it.
    RefreshPublishTargets();

    // An activity added or changed elsewhere (the preferences window) may
    // give entries of the week a known activity, or take it away.
    modScreenshots::WatchActivities(this, [this] { recountLeftOut(); });
}

void ksEntryBrowserPublish::recountLeftOut()
{
    if (!WeekRows || !PublishWeekStart.isValid())
        return;
    Engine* e = App() ? App()->Engine.get() : nullptr;
    if (!e || !e->TimeEntries)
        return;
    // The week as the store reads it now, joined with the activities as they are now.
    if (const platform::db::RecordSetPtr week = e->TimeEntries->GetEntries(PublishWeekStart))
        showLeftOut(entries::PublishableEntries(week).leftOut);
}

bool ksEntryBrowserPublish::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_txtNavKeys || watched == m_txtNavKeys1) && event->type() == QEvent::KeyPress)
        m_txtNavKeys->clear();
    return QWidget::eventFilter(watched, event);
}

void ksEntryBrowserPublish::SetWeekRows(const platform::db::RecordSetPtr& rows)
{
    WeekRows = rows;
    showLeftOut(entries::PublishableEntries(rows).leftOut);
}

void ksEntryBrowserPublish::showLeftOut(qint64 leftOut)
{
    const QString note = entries::LeftOutNote(leftOut);
    m_lblLeftOut->setText(note);
    m_lblLeftOut->setToolTip(note);
    m_lblLeftOut->setVisible(!note.isEmpty());
    layoutNote();
    // The note may need a line of its own, or no longer need one.
    if (m_window)
        m_window->FitPublishRow();
}

bool ksEntryBrowserPublish::noteBeside(int width) const
{
    const int room = width - kControlsFromRight - kNoteGap - kNoteLeft;
    return room > 0 && m_lblLeftOut->heightForWidth(room) <= kNoteBesideHeight;
}

QRect ksEntryBrowserPublish::noteRect(int width, int height) const
{
    if (noteBeside(width))
        return QRect(kNoteLeft, height - kBarHeight + kNoteTop, width - kControlsFromRight - kNoteGap - kNoteLeft,
                     kNoteBesideHeight);
    const int noteWidth = qMax(1, width - 2 * kNoteLeft);
    return QRect(kNoteLeft, kNoteTop, noteWidth, qMax(0, height - kControlsLine - 2 * kNoteTop));
}

int ksEntryBrowserPublish::HeightForWidth(int width) const
{
    if (m_lblLeftOut->isHidden() || m_lblLeftOut->text().isEmpty() || noteBeside(width))
        return kBarHeight;
    // The note's lines, then the controls' line below them.
    const int noteHeight = m_lblLeftOut->heightForWidth(qMax(1, width - 2 * kNoteLeft));
    return qMax(kBarHeight, kNoteTop + noteHeight + kNoteTop + kControlsLine);
}

void ksEntryBrowserPublish::layoutNote()
{
    m_lblLeftOut->setGeometry(noteRect(width(), height()));
}

void ksEntryBrowserPublish::resizeEvent(QResizeEvent* event)
{
    // The anchors have placed the controls for the new size by now.
    QWidget::resizeEvent(event);
    layoutNote();
    if (m_window && event->size().width() != event->oldSize().width())
        m_window->FitPublishRow();
}

void ksEntryBrowserPublish::RefreshPublishTargets()
{
    const QString text = engine().GetPublishTargets();
    FlagGuard filling(m_filling);
    m_popPublishTargets->clear();
    if (!text.isEmpty()) {
        const auto reportError = [](const QString& message) {
            VIRariva::DebugLog(message, false);
            VIRariva::DebugLog(QStringLiteral("Error loading publish destination preferences. Please check settings and try again."), true);
        };
        try {
            const auto targets = nlohmann::ordered_json::parse(text.toStdString());
            if (!targets.is_array()) {
                reportError(QStringLiteral("The publish targets are not a JSON array."));
            } else {
                for (const auto& t : targets)
                    m_popPublishTargets->addItem(QString::fromStdString(t.at("name").get<std::string>()));
            }
        } catch (const nlohmann::json::exception& ex) {
            // The text holds the destinations' credentials: the error's place only.
            reportError(PublishTargets::JsonErrorForLog(ex));
        }
    }
    m_popPublishTargets->addItem(QStringLiteral("Manage Integrations..."));
    m_popPublishTargets->setCurrentIndex(-1);
}

void ksEntryBrowserPublish::popPublishTargets_Change()
{
    if (m_popPublishTargets->currentText().compare(QStringLiteral("Manage integrations..."), Qt::CaseInsensitive) == 0) {
        if (entries::Hooks().showPreferences)
            entries::Hooks().showPreferences(1);
        m_popPublishTargets->setCurrentIndex(LastTargetIndex);
        return;
    }
    bool missing = false;
    if (m_window) {
        m_window->FinishRows(); // every row of the week counts
        for (ksEntryBrowserRow* row : m_window->Rows) {
            if (row && row->txtDuration()->text().isEmpty()) {
                missing = true;
                break;
            }
        }
    }
    LastTargetIndex = m_popPublishTargets->currentIndex();
    m_btnCalculate->setEnabled(missing);
    m_btnPublish->setEnabled(!missing);
}

void ksEntryBrowserPublish::btnPublish_Action()
{
    Engine& e = engine();
    const QString name = m_popPublishTargets->currentText();
    if (name.isEmpty() || m_popPublishTargets->currentIndex() < 0) {
        e.Log(kAPP,
              QStringLiteral("Please first select a destination to publish to.\n\nSelect \"Manage Integrations...\" to "
                             "configure a new publish destination."),
              true);
        return;
    }

    const entries::PublishBundleProvider provider = entries::GetPublishBundleProvider();
    const entries::PublishBundlePtr bundle = provider ? provider(name) : nullptr;
    if (!bundle) {
        if (!provider)
            platform::DebugLog(QStringLiteral("No publish bundles are available in this build."));
        platform::prompter().MessageBox(QStringLiteral("Could not load bundle for ") + name);
        return;
    }

    // What leaves the machine is what the window shows: every row saved
    // first, or nothing sent.
    if (m_window && !m_window->SaveRowsForPublishing())
        return;
    // The week as it is now, with every edit and calculated duration saved
    // since it was shown.
    if (!e.TimeEntries)
        throw platform::NilObjectException(QStringLiteral("The time-entry store does not exist."));
    platform::db::RecordSetPtr week = e.TimeEntries->GetEntries(PublishWeekStart);
    if (!week)
        return; // the store has shown the database's message; nothing is published
    // Every entry stays listed, but only those with a known activity leave
    // the machine: the others have no name or publish flag to send.
    const entries::PublishableWeek publishable = entries::PublishableEntries(week);
    WeekRows = week;
    showLeftOut(publishable.leftOut);
    if (publishable.leftOut > 0)
        e.Log(kAPP, entries::LeftOutNote(publishable.leftOut), false);

    bundle->SetRecords(publishable.records);
    bundle->SetParams(entries::SqlDate(PublishWeekStart), entries::SqlDate(PublishWeekStart.addDays(6)));
    bundle->SetMsgBoxShown(false);
    // A run that never reports its outcome counts as failed, whatever an
    // earlier run of this bundle left behind.
    bundle->SetExitCode(entries::kError);

    // The script may wait on a server for a long time: the program goes on
    // meanwhile, and the outcome is told when it ends. The pane may be gone by
    // then; the outcome is told all the same.
    m_btnPublish->setEnabled(false);
    const QPointer<ksEntryBrowserPublish> self(this);
    // The run's own outcome: the bundle may have run other hooks since.
    bundle->StartHook(QStringLiteral("entry:publish"), [self, bundle](const entries::PublishBundle::RunResult& ran) {
        Engine& e = engine();
        const entries::PublishOutcome outcome =
            entries::EvaluatePublishRun(ran.run, ran.run == entries::PublishBundle::HookRun::Ran && ran.scriptError,
                                        ran.exitCode, ran.msgBoxShown);
        if (outcome.showLogWindow)
            showLogWindow(e);
        if (!outcome.logLine.isEmpty())
            e.Log(kAPP, outcome.logLine, false);
        if (!outcome.messageBox.isEmpty())
            platform::prompter().MessageBox(outcome.messageBox);
        if (self)
            self->m_btnPublish->setEnabled(false);
    });
}

namespace {

// A row whose duration Calculate Durations fills in: the start its entry is
// stored under (also a time the local zone skips), and its end, the next
// row's start on the same day where there is one (else the day's last
// capture ends it).
struct RowSpan {
    QPointer<ksEntryBrowserRow> row;
    entries::WallClock start;
    std::optional<entries::WallClock> end;
};

std::vector<RowSpan> rowSpans(const QList<ksEntryBrowserRow*>& rows)
{
    std::vector<RowSpan> spans;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ksEntryBrowserRow* row = rows[i];
        if (!row || !row->txtDuration()->text().isEmpty())
            continue;
        // An entry with a key that does not read has no start.
        const std::optional<entries::WallClock> start = entries::ReadSqlWallClock(row->StoredKey());
        if (!start)
            continue;
        RowSpan span{row, *start, std::nullopt};
        if (i + 1 < rows.size() && rows[i + 1]) {
            const std::optional<entries::WallClock> next = entries::ReadSqlWallClock(rows[i + 1]->StoredKey());
            if (next && next->date == start->date)
                span.end = next;
        }
        spans.push_back(span);
    }
    return spans;
}

// The last capture moment of a day folder, from the names of its files.
std::optional<QDateTime> dayEnd(const QDate& day)
{
    return entries::DayFolderEnd(day, modScreenshots::Zoruvudiror::FolderNames(modScreenshots::Zoruvudiror::FolderForDate(day)));
}

} // namespace

qint64 ksEntryBrowserPublish::DayFolderWorkerBytes = 64 * 1024;

void ksEntryBrowserPublish::btnCalculate_Action()
{
    Engine& e = engine();
    if (m_window)
        m_window->FinishRows(); // the last entry of a row still to be made ends at the next
    const QList<ksEntryBrowserRow*> rows = m_window ? m_window->Rows : QList<ksEntryBrowserRow*>();
    // The days whose last capture ends an entry.
    QList<QDate> days;
    QStringList folders;
    bool large = false;
    if (e.Zoruvudiror) {
        for (const RowSpan& span : rowSpans(rows)) {
            if (span.end || days.contains(span.start.date))
                continue;
            days << span.start.date;
            folders << modScreenshots::Zoruvudiror::FolderForDate(span.start.date);
            // A folder's own size grows with its entries: a day of the
            // shortest interval holds tens of thousands of files, whose
            // names are read on a worker while the window stays live.
            struct stat st;
            if (::stat(QFile::encodeName(folders.last()).constData(), &st) == 0 && qint64(st.st_size) > DayFolderWorkerBytes)
                large = true;
        }
    }
    if (!large) {
        calculateDurations({});
        return;
    }
    auto lookup = std::make_shared<DayEndLookup>();
    lookup->week = PublishWeekStart;
    m_dayEndLookup = lookup;
    QThread* worker = QThread::create([lookup, days, folders] {
        try {
            for (qsizetype i = 0; i < days.size(); ++i)
                lookup->ends.insert(days[i], entries::DayFolderEnd(days[i], modScreenshots::Zoruvudiror::FolderNames(folders[i])));
        } catch (const std::exception&) {
            // A day left out (short of memory, say) is read on the main
            // thread when the durations are made.
        }
    });
    worker->setObjectName(QStringLiteral("DayFolderEnds"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, lookup] {
        // A later click's lookup is the one in force; another week shown
        // meanwhile has buttons of its own.
        if (m_dayEndLookup != lookup)
            return;
        m_dayEndLookup.reset();
        if (lookup->week != PublishWeekStart)
            return;
        m_btnCalculate->setEnabled(true);
        calculateDurations(lookup->ends);
    });
    // Until the names are read no second run starts.
    m_btnCalculate->setEnabled(false);
    worker->start();
}

void ksEntryBrowserPublish::calculateDurations(const QHash<QDate, std::optional<QDateTime>>& dayEnds)
{
    Engine& e = engine();
    if (m_window)
        m_window->FinishRows();
    const QList<ksEntryBrowserRow*> rows = m_window ? m_window->Rows : QList<ksEntryBrowserRow*>();
    // The durations first, then every row saved in one transaction: a
    // commit per row would wait for the disk once per row.
    std::vector<Calculated> calculated;
    for (const RowSpan& span : rowSpans(rows)) {
        if (!span.row)
            continue;
        std::optional<entries::WallClock> end = span.end;
        if (!end && e.Zoruvudiror) {
            // A day not looked up before (a row that changed meanwhile) is
            // read here.
            const auto known = dayEnds.constFind(span.start.date);
            const std::optional<QDateTime> last = known != dayEnds.cend() ? *known : dayEnd(span.start.date);
            if (last)
                end = entries::WallClock{last->date(), last->time()};
        }
        // The time that passed, clock changes included. An end before the
        // start (the day's last capture lies before the entry) is no time
        // worked: the entry keeps its empty field, as on a day without captures.
        const std::optional<qint64> passed = end ? entries::ElapsedMsecs(span.start, *end) : std::nullopt;
        if (!passed || *passed < 0)
            continue;
        calculated.push_back({span.row, entries::RoundedDuration(*passed, e.GetEntryRoundTo())});
    }

    if (!calculated.empty() && !saveCalculated(e, calculated))
        return;
    m_btnCalculate->setEnabled(false);
    m_btnPublish->setEnabled(true);
}
