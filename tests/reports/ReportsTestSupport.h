#pragma once
#include "AppTestSupport.h"
#include "FakeSurface.h"
#include "report/data/ForeignKey.h"
#include "reports/ProjectFileTypes.h"
#include "reports/ksReports.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <vector>

namespace reportstest {

// An engine with a migrated time.db holding two activities and three
// entries, and Reports windows built over a design surface without a canvas.
class ReportsFixture : public EngineFixture {
public:
    explicit ReportsFixture(bool realCanvas = false)
    {
        engine().InitSettings();
        engine().InitTimeDatabase();
        auto& db = engine().TimeDB;
        db->SQLExecute(QStringLiteral("INSERT INTO activities (id, name, publish, mappings, tag, meta) VALUES "
                                      "(1, 'Writing', 1, '', 0, ''), (2, 'Meetings', 1, '', 0, '')"));
        db->SQLExecute(QStringLiteral("INSERT INTO entries (id, dateTime, duration, activityId, entry, tag, meta) VALUES "
                                      "(1, '2024-03-07 09:00:00', 900, 1, 'Drafted the quarterly summary', 0, ''),"
                                      "(2, '2024-03-07 09:15:00', 600, 2, 'Stand-up with the design team', 0, ''),"
                                      "(3, '2024-03-07 09:25:00', 300, 1, 'Proofread chapter two', 0, '')"));
        ProjectFileTypes::_Initialize();
        if (realCanvas)
            ksReports::setSurfaceFactory({});
        else
            ksReports::setSurfaceFactory([this] {
                auto s = std::make_unique<paneltest::FakeSurface>();
                surfaces.push_back(s.get());
                return s;
            });
        ksReports::setOpeningDoc(false);
    }
    ~ReportsFixture()
    {
        for (auto& w : windows)
            delete w.data();
        ksReports::setSurfaceFactory({});
        ksReports::setOpeningDoc(false);
    }

    ksReports* open()
    {
        auto* w = new ksReports();
        windows.push_back(w);
        return w;
    }

    std::vector<paneltest::FakeSurface*> surfaces;
    std::vector<QPointer<ksReports>> windows;
};

} // namespace reportstest

namespace reportstest {

// A prompter that also answers open dialogs, in turn (Cancel once used up).
class FilePrompter : public testsupport::RecordingPrompter {
public:
    QString OpenFileDialog(const platform::OpenFileRequest& request) override
    {
        openDialogs << request;
        if (openAnswers.empty())
            return QString();
        QString a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    QList<platform::OpenFileRequest> openDialogs;
    std::deque<QString> openAnswers;
};

} // namespace reportstest

namespace reportstest {

// Closes through the window's own close path; true when it closed.
inline bool tryClose(ksReports* w)
{
    QCloseEvent ev;
    QCoreApplication::sendEvent(w, &ev);
    return ev.isAccepted();
}

} // namespace reportstest
