#pragma once
#include "platform/Dictionary.h"
#include "platform/db/RecordSetInterface.h"
#include "platform/json/JSONItem.h"
#include "report/data/DBWrapper.h"
#include "report/design/PrintBand.h"
#include "report/design/StyleDictionary.h"
#include "report/pages/Page.h"
#include "report/pages/StyleSet.h"
#include "report/run/AggregateZRP.h"
#include "report/run/GroupItemPF.h"
#include "report/run/IBandScriptStep.h"
#include "report/run/IRunHost.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace OXB_PrintKit {
class PrintText;
}

namespace ReportRun {

class SQLiteRecordSetZRP;

// A run that was asked to stop leaves through this exception; CreateReport
// takes it and returns no pages.
KS_DECLARE_EXCEPTION(RunStoppedException, platform::RuntimeException)

// The pages of a run, in page order.
using PageList = QList<ZRP_Vorlen::PagePtr>;

// One row handed to band instances and output items: the current record of a
// record set, or stored values (field name to value). Neither means no row.
struct RowRef {
    platform::db::RecordSetInterface* record = nullptr;
    platform::Dictionary values = platform::Dictionary::nil();
    // record as the report statement's record set, when it is one (fromRecord
    // finds out once, so reading values needs no type test).
    const SQLiteRecordSetZRP* statementRows = nullptr;

    static RowRef fromRecord(platform::db::RecordSetInterface* rs);
    static RowRef fromValues(const platform::Dictionary& d) { RowRef r; r.values = d; return r; }
    bool isNone() const { return !record && values.isNil(); }
    // The value of a column; a column the row lacks fails (nil object for a
    // record, key not found for stored values).
    QVariant value(const QString& column) const;
    void fields(QStringList& names, QVector<QVariant>& values) const;
};

}

// One report run: loads a report definition, runs its statement on its own
// read-only connection, turns the rows into band instances and lays them out
// on pages. One object serves one run; it is used by one thread at a time,
// except Stop, which any thread may call.
class ReportZRP {
public:
    ReportZRP(std::shared_ptr<OXB_DatabaseKit::DBWrapper> source, const platform::JSONItem& report);
    ~ReportZRP();
    ReportZRP(const ReportZRP&) = delete;
    ReportZRP& operator=(const ReportZRP&) = delete;

    // A run over rows held in memory (any record set; field positions from 0).
    // None (an empty list with *isNil set) when the set has no records.
    ReportRun::PageList CreateReport(const platform::db::RecordSetInterfacePtr& rows, ReportRun::IRunHost* host,
                                     bool* isNil = nullptr);
    // A run over the data source's database.
    ReportRun::PageList CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source,
                                     ReportRun::IRunHost* host);
    static QString DateFormatLocale(const QString& code, const QDateTime& date);
    double GetPageHeight() const { return dPageHeightPt; }
    double GetPageWidth() const { return dPageWidthPt; }
    bool HasDynamicVariables() const;
    bool ReportCanRun() const;

    // Asks a running run to stop: it ends at its next row or page, and a
    // statement SQLite is still working on is interrupted. Thread-safe.
    void Stop();
    bool WasStopped() const { return m_stopped; }
    // A stop was asked for, by Stop or by the host; the run's own thread.
    bool StopPending() const;

    // The band-script step the run calls for bands with a script; without
    // one, band scripts leave their bands as they are.
    void SetBandScriptStep(ReportRun::BandScriptStepPtr step) { m_scriptStep = std::move(step); }

    std::shared_ptr<OXB_DatabaseKit::DBWrapper> oDBWrapper;
    std::shared_ptr<GroupItemPF> oReportFooterGroup;
    platform::JSONItem oReportJSON;

    // ---- state, readable for callers that look at a finished run
    const OXB_PrintKit::BandList& Bands() const { return aroBands; }
    const QList<std::shared_ptr<GroupItemPF>>& Rows() const { return aroRows; }
    const QStringList& ScriptErrors() const { return arsScriptError; }
    QString LastError() const { return sLastError; }
    qint64 HighestBreak() const { return iHighestBreak; }
    OXB_PrintKit::BandPtr PageHeader() const { return oPageHeader; }
    OXB_PrintKit::BandPtr PageFooter() const { return oPageFooter; }
    OXB_PrintKit::BandPtr ReportHeader() const { return oReportHeader; }
    OXB_PrintKit::BandPtr ReportFooter() const { return oReportFooter; }
    double LeftMargin() const { return dLeftMarginPt; }
    double RightMargin() const { return dRightMarginPt; }
    double TopMargin() const { return dTopMarginPt; }
    double BottomMargin() const { return dBottomMarginPt; }
    platform::Dictionary VorlenStyles() const { return dictVorlenStyles; }
    QString QueryParameters() const { return GetQueryParameters(); }

    // ---- steps of a run, open to tests
    void LoadReportLayout(const QVariant& layout);
    void ExtractBandInfo(const QVariant& bands);
    OXB_PrintKit::BandList AllBands() const;
    void ClearBandReferences();
    void SetupVorlenStyles(const QVariant& styles);
    ZRP_Vorlen::ItemList CreateItems(const OXB_PrintKit::PrintItemPtr& item, const OXB_PrintKit::PrintBand& band,
                                     bool* isNull = nullptr);
    ZRP_Vorlen::ItemList CreateItems(const OXB_PrintKit::PrintItemPtr& item, const OXB_PrintKit::PrintBand& band,
                                     const ReportRun::RowRef& row);
    std::shared_ptr<GroupItemPF> CreateRow(const ReportRun::RowRef& row, const OXB_PrintKit::BandPtr& band,
                                           bool evenRow);
    void ProcessTextBorderItems(const OXB_PrintKit::PrintItem& text, ZRP_Vorlen::ItemList& items) const;
    void ApplyRowColoring(GroupItemPF& row) const;
    ZRP_Vorlen::PicturePtr DBFieldToPicture(const platform::db::DatabaseFieldPtr& field) const;
    ZRP_Vorlen::PicturePtr ValueToPicture(const QVariant& value) const;
    static void ProcessAggregate(const QVariant& value, AggregateZRP& aggregate) { aggregate.Feed(value); }
    void ReplaceAggregateData(GroupItemPF& row, const QVector<AggregatePtr>* aggregates) const;
    // Sends the reason and answers true when the loaded page size and margins
    // cannot be printed.
    bool pageSettingsRefused();
    OXB_PrintKit::BandPtr ProcessBandScript(const ReportRun::RowRef& row, const OXB_PrintKit::BandPtr& band);
    void setPageLayout(double width, double height, double left, double right, double top, double bottom);
    void setVorlenStyles(const platform::Dictionary& styles)
    {
        dictVorlenStyles = styles;
        clearStyleCache();
    }
    void setMetadata(const platform::Dictionary& constants) { dictMetadata = constants; }

private:
    // What CreateItems makes, appended to result. The design part answers
    // false for a kind that makes no items; textItem receives the text item
    // made for a text, field or constant.
    bool appendDesignItems(const OXB_PrintKit::PrintItem& item, ZRP_Vorlen::ItemList& result,
                           ZRP_Vorlen::TextItem** textItem = nullptr);
    void appendItems(const OXB_PrintKit::PrintItem& item, const ReportRun::RowRef& row, ZRP_Vorlen::ItemList& result);
    void appendTextBorderItems(const OXB_PrintKit::PrintText& text, ZRP_Vorlen::ItemList& items) const;
    // Room for the output items of one design item, kept from row to row.
    ZRP_Vorlen::ItemList m_itemScratch;

    void LoadReportBands(const QVariant& bands);
    void LoadReportWhereConditions(const QVariant& conditions);
    void Reset();
    void UpdateUI(const QString& key, const QString& value);
    void yieldPoint() const;
    void beginRun(ReportRun::IRunHost* host);
    void finishRun();
    void runRowsAndPages(platform::db::RecordSetInterface* rs, bool memoryRows, const std::function<void()>& afterRows);
    ReportRun::RowRef rowOf(platform::db::RecordSetInterface* rs, bool memoryRows) const;

    // run-time parameters
    QString GetQueryParameters() const;
    OXB_DatabaseKit::DBInfo* conditionModel() const;

    // rows and groups
    qint64 CreateRows(platform::db::RecordSetInterface* rs, qint64 b, platform::Dictionary& groupValues,
                      platform::Dictionary& aggregates, bool memoryRows);
    void SetupAggregatesDictionary(const OXB_PrintKit::PrintBand& band, platform::Dictionary& aggregates);
    void ProcessGroupAggregates(const GroupItemPF& row, const platform::Dictionary& aggregates);
    // The running aggregates of every open group, in the map's order.
    static QVector<AggregatePtr> groupAggregates(const platform::Dictionary& aggregates);
    void ProcessReportHeaderFooterAggregates(const GroupItemPF& row);
    void FindTrailersToSkip();
    void SetupReportHeaderFooterAggregates();
    AggregatePtr GetHeaderFooterAggregate(const ZRP_Vorlen::TextItem& item) const;
    bool hasBodyBand() const;

    // pagination
    void ApplyRowsToPage();
    ZRP_Vorlen::PagePtr CreateNewPage(double& y, double& limit, qint64 rowIndex, bool firstPage);
    double RepeatEachPage(const ZRP_Vorlen::PagePtr& page, qint64 bandIndex, qint64 top,
                          const QMap<qint64, std::shared_ptr<GroupItemPF>>& repeats);
    std::shared_ptr<GroupItemPF> CreatePageFooter(qint64 rowIndex);
    void AppendPageFooter(const ZRP_Vorlen::PagePtr& page, qint64 rowIndex);
    void ProcessHeadersFooters();
    // Places a header or footer instance on the page and notes it there for
    // ProcessHeadersFooters.
    void appendHeaderFooter(const ZRP_Vorlen::PagePtr& page, const std::shared_ptr<GroupItemPF>& instance);
    QHash<const ZRP_Vorlen::Page*, QVector<GroupItemPF*>> m_headersFooters;
    void suppressDuplicates(const GroupItemPF& row, QHash<QString, QString>& shown) const;
    double printableWidth() const { return dPageWidthPt - dLeftMarginPt - dRightMarginPt; }
    ZRP_Vorlen::StylePtr defaultStyle() const;
    platform::Dictionary rowValues(qint64 index) const;

    OXB_PrintKit::BandList aroBands;
    ReportRun::PageList aroPage;
    QVector<AggregatePtr> aroReportHeaderFooterAggregates;
    QList<std::shared_ptr<GroupItemPF>> aroRows;
    // Appends to aroRows and notes the row's height and whether it is a Break row.
    void appendRow(std::shared_ptr<GroupItemPF> row);
    // The height of each row of aroRows as it was made; NaN for a row the run
    // changed since (a group header that received its totals) or one that is
    // not shown. Pagination uses it instead of walking the row's items again.
    QVector<double> m_rowHeights;
    // Positions in aroRows of the Break rows, in row order.
    QVector<qsizetype> m_breakRows;
    QStringList arsScriptError;
    // Entries of arsScriptError the user was told of while the run went on.
    QStringList m_scriptErrorsShown;
    double dBottomMarginPt = 0;
    platform::Dictionary dictAggregates = platform::Dictionary::nil();
    // Band Index to the band's script counter.
    QMap<qint64, qint64> dictCounter;
    // Position in aroBands to the rows made for it so far.
    QHash<qint64, qint64> dictEvenOddCounter;
    platform::Dictionary dictMetadata = platform::Dictionary::nil();
    platform::Dictionary dictVorlenStyles = platform::Dictionary::nil();
    // Style sets by the exact names items give, found in dictVorlenStyles.
    QHash<QString, ZRP_Vorlen::StylePtr> m_styleCache;
    QString m_lastStyleName;
    ZRP_Vorlen::StylePtr m_lastStyle;
    // The spacer style of a band colour, shared by the spacers of a run.
    QHash<QRgb, ZRP_Vorlen::StylePtr> m_spacerStyles;
    ZRP_Vorlen::StylePtr namedStyle(const QString& name);
    // namedStyle("DefaultStyle"), looked up once.
    const ZRP_Vorlen::StylePtr& fallbackStyle();
    ZRP_Vorlen::StylePtr m_fallbackStyle;
    bool m_fallbackKnown = false;
    void clearStyleCache()
    {
        m_styleCache.clear();
        m_lastStyle.reset();
        m_fallbackStyle.reset();
        m_fallbackKnown = false;
    }
    // Position of a Trailing band in aroBands to its group field.
    QMap<qint64, QString> dictSkipTrailingBand;
    double dLeftMarginPt = 0;
    double dPageHeightPt = 0;
    double dPageWidthPt = 0;
    double dRightMarginPt = 0;
    double dTopMarginPt = 0;
    QDateTime dtReport;
    qint64 iHighestBreak = 0;
    qint64 iLastGroupChange = 0;
    bool mbGroupHadNoData = false;
    ReportRun::IRunHost* moReportThread = nullptr;
    OXB_PrintKit::BandPtr oPageFooter;
    OXB_PrintKit::BandPtr oPageHeader;
    OXB_PrintKit::BandPtr oReportFooter;
    OXB_PrintKit::BandPtr oReportHeader;
    std::shared_ptr<GroupItemPF> oReportHeaderRow;
    QString sLastError;

    ReportRun::BandScriptStepPtr m_scriptStep;
    // The design style sheet as it was when the run object was made: the
    // run's thread reads the report's items with it.
    OXB_PrintKit::StyleSnapshot m_designStyles;
    // The run's own copy of the schema model and its read-only connection.
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> m_runSource;
    // Design UIDs of field items whose repeated values are left blank.
    QSet<QString> m_suppressDuplicateUIDs;
    std::atomic_bool m_stopRequested{false};
    bool m_stopped = false;
    mutable QMutex m_interruptLock; // guards m_interruptDb against Stop
    platform::db::DatabasePtr m_interruptDb;
};
