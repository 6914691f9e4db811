// The preview with its own run maker: a report over a real SQLite file runs
// through the report run object on the preview's worker thread.
#include "PreviewTestSupport.h"
#include "RunTestSupport.h"

#include "report/pages/Page.h"
#include "report/render/ZRP_VorlenViewer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

namespace {

QStringList pageTexts(const ZRP_Vorlen::PagePtr& page)
{
    QStringList out;
    std::function<void(const ZRP_Vorlen::ItemPtr&)> walk = [&](const ZRP_Vorlen::ItemPtr& item) {
        if (auto t = std::dynamic_pointer_cast<ZRP_Vorlen::TextItem>(item))
            out << t->Text();
        if (auto g = std::dynamic_pointer_cast<ZRP_Vorlen::GroupItem>(item))
            for (const auto& child : g->Items())
                walk(child);
    };
    for (const auto& item : page->Items())
        walk(item);
    return out;
}

} // namespace

TEST(PreviewRealRun, AReportOverASQLiteFileRunsThroughTheReportRun)
{
    previewtest::PreviewPrompter prompter;
    platform::Prompter* old = platform::setPrompter(&prompter);
    QTemporaryDir dir;
    const QString path = runtest::makeDatabase(dir, QStringLiteral("t.db"),
        {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("INSERT INTO t (name) VALUES ('alpha'), ('beta'), ('gamma')")});
    auto source = runtest::openWrapper(path);
    runtest::ReportBuilder b;
    auto body = b.band(QStringLiteral("Body"), 0, 0, 14);
    runtest::ReportBuilder::field(body, QStringLiteral("t.name"), 0, 0);
    {
        PreviewCC preview; // no run maker installed: the report run object
        preview.tmrReportDone()->setInterval(30);
        preview.show();
        QSignalSpy finished(&preview, &PreviewCC::ReportFinished);
        QSignalSpy errors(&preview, &PreviewCC::ReportError);
        preview.LoadReportJSON(source, b.build());
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(errors.size(), 0) << (errors.isEmpty() ? "" : errors[0][0].toString().toStdString());
        const auto doc = preview.ctlViewer()->Document();
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->PageCount(), 1);
        const QStringList texts = pageTexts(doc->Page(0));
        for (const char* name : {"alpha", "beta", "gamma"})
            EXPECT_TRUE(texts.contains(QLatin1String(name))) << texts.join(QLatin1Char('|')).toStdString();
    }
    platform::setPrompter(old);
}

// A number field compared with a value that is no number would match no row:
// the run is refused with the prompt's message and the condition, never shown
// as an empty body. A number with a point runs.
TEST(PreviewRealRun, ANumberFieldComparedWithATextThatIsNoNumberIsNeverASilentlyEmptyRun)
{
    previewtest::PreviewPrompter prompter;
    platform::Prompter* old = platform::setPrompter(&prompter);
    QTemporaryDir dir;
    const QString path = runtest::makeDatabase(dir, QStringLiteral("t.db"),
        {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, hours REAL)"),
         QStringLiteral("INSERT INTO t (name, hours) VALUES ('alpha', 0.25), ('beta', 0.75), ('gamma', 2)")});
    auto source = runtest::openWrapper(path);
    runtest::ReportBuilder b;
    auto body = b.band(QStringLiteral("Body"), 0, 0, 14);
    runtest::ReportBuilder::field(body, QStringLiteral("t.name"), 0, 0);
    auto condition = std::make_shared<OXB_DatabaseKit::QueryCondition>();
    condition->Field = QStringLiteral("t.hours");
    condition->Operator = QStringLiteral(">");
    condition->Type = source->Type + QStringLiteral("|Double");
    source->oDBInfo->aroQueryConditions = {condition};
    for (const char* value : {"0,5", "0.5"}) {
        SCOPED_TRACE(value);
        condition->Value = QString::fromLatin1(value);
        const bool refused = condition->Value.contains(QLatin1Char(','));
        PreviewCC preview;
        preview.tmrReportDone()->setInterval(30);
        preview.show();
        QSignalSpy finished(&preview, &PreviewCC::ReportFinished);
        QSignalSpy errors(&preview, &PreviewCC::ReportError);
        preview.LoadReportJSON(source, b.build());
        if (refused) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0][0].toString(), QStringLiteral("What you entered is not a numeric value.\n\nt.hours > 0,5"));
            EXPECT_FALSE(finished.wait(300));
            continue;
        }
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(errors.size(), 0) << (errors.isEmpty() ? "" : errors[0][0].toString().toStdString());
        const auto doc = preview.ctlViewer()->Document();
        ASSERT_TRUE(doc);
        const QStringList texts = pageTexts(doc->Page(0));
        EXPECT_FALSE(texts.contains(QStringLiteral("alpha")));
        EXPECT_TRUE(texts.contains(QStringLiteral("beta")) && texts.contains(QStringLiteral("gamma")))
            << texts.join(QLatin1Char('|')).toStdString();
    }
    platform::setPrompter(old);
}
