#include "report/preview/PreviewRunFactory.h"

#include "report/run/DataArrayZRP.h"
#include "report/run/ReportZRP.h"
#include "report/run/ZRP_Thread.h"

namespace {

class ReportZRPRun final : public IReportRun {
public:
    ReportZRPRun(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const platform::JSONItem& definition)
        : m_db(db), m_run(db, definition)
    {
    }
    bool ReportCanRun() override { return m_run.ReportCanRun(); }
    bool HasDynamicVariables() override { return m_run.HasDynamicVariables(); }
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper() const override { return m_db; }

    QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db,
                                            ReportRun::ZRP_Thread& thread) override
    {
        StopHook hook(thread, m_run);
        return m_run.CreateReport(db, &thread);
    }
    QList<ZRP_Vorlen::PagePtr> CreateReport(const std::shared_ptr<ReportRun::DataArrayZRP>& rows,
                                            ReportRun::ZRP_Thread& thread) override
    {
        StopHook hook(thread, m_run);
        return m_run.CreateReport(platform::db::RecordSetInterfacePtr(rows), &thread);
    }

private:
    // While the run works, a stop of the thread also interrupts the run's
    // statement and script; cleared before the run can go away.
    struct StopHook {
        StopHook(ReportRun::ZRP_Thread& t, ReportZRP& run) : thread(t)
        {
            thread.setStopHook([&run] { run.Stop(); });
        }
        ~StopHook() { thread.setStopHook({}); }
        ReportRun::ZRP_Thread& thread;
    };

    std::shared_ptr<OXB_DatabaseKit::DBWrapper> m_db;
    ReportZRP m_run;
};

} // namespace

ReportRunFactory ReportZRPRunFactory()
{
    return [](const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& db, const platform::JSONItem& definition) -> IReportRunPtr {
        return std::make_shared<ReportZRPRun>(db, definition);
    };
}
