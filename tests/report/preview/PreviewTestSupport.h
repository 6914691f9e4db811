#pragma once
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "report/data/DBWrapper.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"
#include "report/preview/PreviewCC.h"
#include "report/run/DataArrayZRP.h"
#include "report/run/ZRP_Thread.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSizeF>
#include <QTest>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace previewtest {

// An output band as a report run places it: a group that names its band kind.
class Band : public ZRP_Vorlen::GroupItem {
public:
    Band(const QString& kind, const QStringList& texts, double top)
        : ZRP_Vorlen::GroupItem(0, top), m_kind(kind)
    {
        double left = 36;
        for (const QString& t : texts) {
            Append(std::make_shared<ZRP_Vorlen::TextItem>(t, left, 0, 150, 24));
            left += 160;
        }
    }

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override
    {
        if (name.compare(QLatin1String("GroupType"), Qt::CaseInsensitive) == 0) {
            value = m_kind;
            return true;
        }
        return GroupItem::LookupProperty(name, value);
    }

private:
    QString m_kind;
};

// A page with a header band, body rows and a footer band.
inline ZRP_Vorlen::PagePtr makePage(const QString& tag, qint64 number, QSizeF size, int rows = 2)
{
    auto page = std::make_shared<ZRP_Vorlen::Page>(size.width(), size.height());
    page->Append(std::make_shared<Band>(QStringLiteral("Header"), QStringList{QStringLiteral("Head")}, 20));
    for (int r = 0; r < rows; ++r)
        page->Append(std::make_shared<Band>(QStringLiteral("Body"),
            QStringList{tag + QStringLiteral("p") + QString::number(number) + QStringLiteral("r") + QString::number(r),
                QString::number(number * 100 + r)},
            60 + 30 * r));
    page->Append(std::make_shared<Band>(QStringLiteral("Footer"), QStringList{QStringLiteral("Foot")},
        size.height() - 40));
    return page;
}

// A run object that makes real pages on the real worker thread, as scripted.
class FakeRun : public IReportRun {
public:
    QString tag = QStringLiteral("A");
    bool canRun = true;
    bool dynamic = false;
    int pages = 3;
    QList<QSizeF> sizes{QSizeF(612, 792)};
    QStringList messages;
    QString reportsError;       // sent as an "error" update by the run itself
    bool throwInside = false;   // raises UnsupportedOperationException
    bool returnsNothing = false;
    bool runsUntilStopped = false;
    int pageDelayUs = 0;

    std::shared_ptr<OXB_DatabaseKit::DBWrapper> db;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    QVariant tagSeen; // the first condition's Tag, as the worker read it

    bool ReportCanRun() override { return canRun; }
    bool HasDynamicVariables() override { return dynamic; }
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper() const override { return db; }

    QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source,
                                            ReportRun::ZRP_Thread& thread) override
    {
        if (source && !source->oDBInfo->aroQueryConditions.isEmpty())
            tagSeen = source->oDBInfo->aroQueryConditions.first()->Tag;
        return work(thread);
    }
    QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<ReportRun::DataArrayZRP>&,
                                            ReportRun::ZRP_Thread& thread) override
    {
        return work(thread);
    }

private:
    QList<ZRP_Vorlen::PagePtr> work(ReportRun::ZRP_Thread& thread)
    {
        ++started;
        struct Done {
            std::atomic<int>& n;
            ~Done() { ++n; }
        } done{finished};
        for (const QString& m : messages) {
            platform::Dictionary d;
            d.setValue(QStringLiteral("msg"), m);
            thread.UpdateUI(d);
        }
        if (!reportsError.isEmpty()) {
            platform::Dictionary d;
            d.setValue(QStringLiteral("error"), reportsError);
            thread.UpdateUI(d);
        }
        if (throwInside)
            throw platform::UnsupportedOperationException(QStringLiteral("band script exploded"));
        while (runsUntilStopped && !thread.StopRequested())
            QThread::msleep(1);
        if (returnsNothing)
            return {};
        QList<ZRP_Vorlen::PagePtr> out;
        for (int i = 0; i < pages && !thread.StopRequested(); ++i) {
            out.append(makePage(tag, i + 1, sizes[i % sizes.size()]));
            if (pageDelayUs > 0)
                QThread::usleep(static_cast<unsigned long>(pageDelayUs));
        }
        return out;
    }
};

// Hands out the queued fake runs in order and records what it was given.
struct FakeFactory {
    std::deque<std::shared_ptr<FakeRun>> runs;
    QList<platform::JSONItem> definitions;
    int made = 0;

    ReportRunFactory factory()
    {
        return [this](const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const platform::JSONItem& definition)
                   -> IReportRunPtr {
            ++made;
            definitions.append(definition);
            EXPECT_FALSE(runs.empty()) << "no fake run queued";
            if (runs.empty())
                return std::make_shared<FakeRun>();
            auto run = runs.front();
            runs.pop_front();
            run->db = db;
            return run;
        };
    }
};

// Records the message boxes and answers the save dialog with a queued path.
class PreviewPrompter : public platform::Prompter {
public:
    QStringList boxes;
    QStringList saveAnswers;
    QList<platform::SaveFileRequest> saveRequests;
    void MessageBox(const QString& text) override { boxes << text; }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        boxes << spec.message + QStringLiteral(" | ") + spec.explanation;
        return platform::DialogButton::Action;
    }
    QString SaveFileDialog(const platform::SaveFileRequest& request) override
    {
        saveRequests << request;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

inline platform::JSONItem definition(const QString& name)
{
    platform::JSONItem d;
    d.setValue(QStringLiteral("Name"), name);
    return d;
}

inline std::shared_ptr<OXB_DatabaseKit::DBWrapper> dataSource()
{
    return std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
}

} // namespace previewtest
