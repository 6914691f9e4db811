#include "report/run/ReportZRP.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "report/common/PageSettings.h"
#include "report/data/ReportCursor.h"
#include "report/design/DictStyles.h"
#include "report/design/ItemStyles.h"
#include "report/design/PrintField.h"
#include "report/design/BandScriptStep.h"
#include "report/run/DateFormats.h"
#include "report/run/SQLiteRecordSetZRP.h"
#include "report/texts/TextConstants.h"

#include <QLocale>
#include <optional>
#include <nlohmann/json.hpp>
#include <sqlite3.h>


using namespace OXB_PrintKit;
using namespace ReportRun;
using platform::JSONItem;

namespace {

// Texts equal but for case have the same length, which is tested first.
bool sameText(const QString& a, const char* b)
{
    const QLatin1String latin(b);
    return a.size() == latin.size() && a.compare(latin, Qt::CaseInsensitive) == 0;
}

// A JSON value of the definition as a JSON item; none for an absent or null
// value; anything else is the caller's cast failure.
std::optional<JSONItem> jsonItem(const QVariant& value, const char* what)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (!JSONItem::isItem(value))
        throw platform::TypeMismatchException(QStringLiteral("The report's \"%1\" is not a JSON object or array.")
                                                  .arg(QLatin1String(what)));
    return JSONItem::fromVariant(value);
}

JSONItem jsonArray(const QVariant& value, const char* what)
{
    std::optional<JSONItem> item = jsonItem(value, what);
    // The designer writes an empty list as an empty object.
    if (item && !item->IsArray() && item->Count() == 0)
        return JSONItem::newArray();
    if (!item || !item->IsArray())
        throw platform::TypeMismatchException(QStringLiteral("The report's \"%1\" is not a JSON array.")
                                                  .arg(QLatin1String(what)));
    return *item;
}

JSONItem jsonObject(const QVariant& value, const char* what)
{
    std::optional<JSONItem> item = jsonItem(value, what);
    if (!item || item->IsArray())
        throw platform::TypeMismatchException(QStringLiteral("An element of the report's \"%1\" is not a JSON object.")
                                                  .arg(QLatin1String(what)));
    return *item;
}

double jsonDouble(const QVariant& v, double fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.typeId() == QMetaType::QString)
        return platform::textToNumber(v.toString());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

bool jsonBool(const QVariant& v, bool fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (sameText(t, "True"))
            return true;
        if (sameText(t, "False"))
            return false;
        return platform::textToNumber(t) != 0.0;
    }
    return v.toBool();
}

QColor jsonColor(const QVariant& v, const QColor& fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    return platform::colorFromVariant(v).value_or(fallback);
}

nlohmann::ordered_json toNlohmann(const JSONItem& item)
{
    return nlohmann::ordered_json::parse(item.toUtf8().toStdString());
}


// Band scripts run on the report engine's script runner: one runner per run
// object, which compiles each script text once. The runner answers the whole
// entry of the run's error list (band label, line end, message); the run adds
// the label itself, so only the message goes back.
class DesignBandScriptStep final : public ReportRun::IBandScriptStep {
public:
    QString Run(const OXB_PrintKit::BandPtr& band, const QStringList& fieldNames, const QVector<QVariant>& values,
                qint64 counter) override
    {
        const QString entry = m_step(band, fieldNames, values, counter);
        if (entry.isEmpty() || !band)
            return entry;
        const QString label = OXB_PrintKit::BandScriptStep::BandLabel(*band) + QLatin1Char('\n');
        return entry.startsWith(label) ? entry.mid(label.size()) : entry;
    }
    bool LastErrorAtRunTime() const override { return m_step.LastErrorAtRunTime(); }
    void BeginRun() override { m_step.Reset(); }
    void Interrupt() override { m_step.Interrupt(); }

private:
    OXB_PrintKit::BandScriptStep m_step;
};

// SQLite asks this while it works on a statement (sorting the rows before the
// first one comes, say): a stop request of the host ends the statement too.
int stopRequestedHandler(void* run)
{
    return static_cast<const ReportZRP*>(run)->StopPending() ? 1 : 0;
}

} // namespace

// ---- rows

RowRef RowRef::fromRecord(platform::db::RecordSetInterface* rs)
{
    RowRef r;
    r.record = rs;
    r.statementRows = dynamic_cast<const SQLiteRecordSetZRP*>(rs);
    return r;
}

QVariant RowRef::value(const QString& column) const
{
    if (record) {
        if (record->EOF_())
            return QVariant();
        const SQLiteRecordSetZRP* sqlite =
            statementRows && static_cast<const platform::db::RecordSetInterface*>(statementRows) == record
                ? statementRows
                : dynamic_cast<const SQLiteRecordSetZRP*>(record);
        if (sqlite) {
            const int i = sqlite->columnIndex(column);
            if (i < 0)
                throw platform::NilObjectException(QStringLiteral("The record has no column \"%1\".").arg(column));
            return sqlite->currentValues()[i];
        }
        const platform::db::DatabaseFieldPtr f = record->Field(column);
        if (!f)
            throw platform::NilObjectException(QStringLiteral("The record has no column \"%1\".").arg(column));
        return f->Value();
    }
    if (values.isNil())
        throw platform::NilObjectException(QStringLiteral("There is no row to read \"%1\" from.").arg(column));
    return values.Value(column);
}

void RowRef::fields(QStringList& names, QVector<QVariant>& vals) const
{
    if (record) {
        if (record->EOF_())
            return;
        const quint32 n = record->FieldCount();
        for (quint32 i = 0; i < n; ++i) {
            const platform::db::DatabaseFieldPtr f = record->IdxField(i);
            if (f) {
                names << f->Name();
                vals << f->Value();
            }
        }
    } else if (!values.isNil()) {
        const qint64 n = values.Count();
        for (qint64 i = 0; i < n; ++i) {
            names << values.Key(i).toString();
            vals << values.ValueAt(i);
        }
    }
}

// ---- construction and loading

ReportZRP::ReportZRP(std::shared_ptr<OXB_DatabaseKit::DBWrapper> source, const JSONItem& report)
    : oDBWrapper(std::move(source)), oReportJSON(report), m_scriptStep(std::make_shared<DesignBandScriptStep>())
{
    if (const OXB_PrintKit::StyleDictionary* sheet = OXB_PrintKit::DictStyles())
        m_designStyles = sheet->Snapshot();
    LoadReportBands(oReportJSON.Lookup(QStringLiteral("Bands"), QVariant()));
    if (!oDBWrapper)
        return;
    if (oDBWrapper->oDBInfo && oDBWrapper->oDBInfo->aroQueryConditions.isEmpty())
        LoadReportWhereConditions(oReportJSON.Lookup(QStringLiteral("WhereConditions"), QVariant()));
}

ReportZRP::~ReportZRP() = default;

void ReportZRP::LoadReportBands(const QVariant& bands)
{
    if (!bands.isValid() || bands.isNull())
        return;
    const JSONItem list = jsonArray(bands, "Bands");
    const qint64 n = list.Count();
    for (qint64 i = 0; i < n; ++i) {
        BandPtr band = PrintBand::FromJSON(jsonObject(list.ValueAt(i), "Bands"));
        if (band->Visible())
            aroBands.append(band);
    }
}

void ReportZRP::LoadReportWhereConditions(const QVariant& conditions)
{
    if (!conditions.isValid() || conditions.isNull())
        return;
    const JSONItem list = jsonArray(conditions, "WhereConditions");
    const qint64 n = list.Count();
    for (qint64 i = 0; i < n; ++i) {
        const JSONItem element = jsonObject(list.ValueAt(i), "WhereConditions");
        oDBWrapper->oDBInfo->aroQueryConditions.append(
            std::make_shared<OXB_DatabaseKit::QueryCondition>(toNlohmann(element)));
    }
}

void ReportZRP::LoadReportLayout(const QVariant& layout)
{
    if (!layout.isValid() || layout.isNull())
        return;
    std::optional<JSONItem> item = jsonItem(layout, "PageLayout");
    if (item->IsArray())
        throw platform::TypeMismatchException(QStringLiteral("The report's \"PageLayout\" is not a JSON object."));
    auto read = [&](const char* key) { return jsonDouble(item->Lookup(QString::fromLatin1(key), 0), 0); };
    dPageWidthPt = read("PageWidth");
    dPageHeightPt = read("PageHeight");
    dLeftMarginPt = read("PageLeftMargin");
    dRightMarginPt = read("PageRightMargin");
    dTopMarginPt = read("PageTopMargin");
    dBottomMarginPt = read("PageBottomMargin");
    const double leftRight = read("PageLeftRightMargin");
    const double topBottom = read("PageTopBottomMargin");
    if (dLeftMarginPt == 0 && dRightMarginPt == 0 && dTopMarginPt == 0 && dBottomMarginPt == 0) {
        dLeftMarginPt = dRightMarginPt = leftRight;
        dTopMarginPt = dBottomMarginPt = topBottom;
    }
}

bool ReportZRP::pageSettingsRefused()
{
    const QString problem = ReportFile::PageSettingsProblem(dPageWidthPt, dPageHeightPt, dLeftMarginPt,
                                                            dRightMarginPt, dTopMarginPt, dBottomMarginPt);
    if (problem.isEmpty())
        return false;
    // Pages without paper, blank pages or one page the size of a field: the
    // file is refused before a row is read.
    sLastError = QStringLiteral("Invalid File: ") + problem;
    UpdateUI(QStringLiteral("error"), sLastError);
    return true;
}

void ReportZRP::setPageLayout(double width, double height, double left, double right, double top, double bottom)
{
    dPageWidthPt = width;
    dPageHeightPt = height;
    dLeftMarginPt = left;
    dRightMarginPt = right;
    dTopMarginPt = top;
    dBottomMarginPt = bottom;
}

void ReportZRP::ExtractBandInfo(const QVariant& bands)
{
    const JSONItem list = jsonArray(bands, "Bands");
    const qint64 n = list.Count();
    for (qint64 i = 0; i < n; ++i) {
        BandPtr band = PrintBand::FromJSON(jsonObject(list.ValueAt(i), "Bands"));
        const QString type = band->BandType();
        if (sameText(type, "Header"))
            oPageHeader = band;
        else if (sameText(type, "Footer"))
            oPageFooter = band;
        else if (sameText(type, "ReportHeader"))
            oReportHeader = band;
        else if (sameText(type, "ReportFooter") || sameText(type, "Grand Summary Trailing"))
            oReportFooter = band;
        else
            aroBands.append(band);
        yieldPoint();
    }
    // A Break band without a Trailing band stays unlinked.
    for (const BandPtr& band : aroBands) {
        if (!sameText(band->BandType(), "Break"))
            continue;
        BandPtr trailing = PrintBand::GetTrailingBand(aroBands, *band);
        if (trailing && trailing->Visible() && trailing->HasAggregates()) {
            band->setTrailingBand(trailing);
            if (band->Visible() && band->HasAggregates())
                trailing->setHeaderBand(band);
        }
    }
    PrintBand::SortBandsByTop(aroBands);
}

BandList ReportZRP::AllBands() const
{
    BandList all = aroBands;
    for (const BandPtr& b : {oPageHeader, oPageFooter, oReportHeader, oReportFooter})
        if (b)
            all.append(b);
    return all;
}

void ReportZRP::ClearBandReferences()
{
    for (const BandPtr& band : aroBands) {
        band->setTrailingBand(nullptr);
        band->setHeaderBand(nullptr);
    }
}

// ---- styles

void ReportZRP::SetupVorlenStyles(const QVariant& styles)
{
    if (dictVorlenStyles.isNil())
        dictVorlenStyles = platform::Dictionary();
    const JSONItem list = jsonArray(styles, "Styles");
    const qint64 n = list.Count();
    const QColor clearWhite = platform::colorFromValue(0xFFFFFFFFu);
    for (qint64 i = 0; i < n; ++i) {
        const JSONItem entry = jsonObject(list.ValueAt(i), "Styles");
        auto value = [&](const char* key) { return entry.Lookup(QString::fromLatin1(key), QVariant()); };
        auto set = std::make_shared<ZRP_Vorlen::StyleSet>();
        const QVariant font = value("TextFont");
        set->setTextFont(font.isValid() && !font.isNull() ? font.toString() : QStringLiteral("Arial"));
        set->setTextColor(jsonColor(value("TextColor"), QColor(0, 0, 0)));
        set->setTextSize(std::trunc(jsonDouble(value("TextSize"), 12)));
        set->setTextBold(jsonBool(value("Bold"), false));
        set->setTextItalic(jsonBool(value("Italic"), false));
        set->setTextUnderline(jsonBool(value("Underline"), false));
        const QVariant alignValue = value("TextAlign");
        const QString align = alignValue.isValid() && !alignValue.isNull() ? alignValue.toString() : mStrings::Left();
        if (sameText(align, "Left"))
            set->setTextAlign(ZRP_Vorlen::TextAlignment::Left);
        else if (sameText(align, "Right"))
            set->setTextAlign(ZRP_Vorlen::TextAlignment::Right);
        else if (sameText(align, "Center"))
            set->setTextAlign(ZRP_Vorlen::TextAlignment::Center);
        else if (sameText(align, "Justify"))
            set->setTextAlign(ZRP_Vorlen::TextAlignment::Justify);
        set->setLineColor(jsonColor(value("LineColor"), QColor(0, 0, 0)));
        set->setFillColor(jsonColor(value("FillColor"), clearWhite));
        set->setLineWidth(jsonDouble(value("LineWidth"), 1.0));
        QVariant name = value("Name");
        if (!name.isValid() || name.isNull())
            name = value("name");
        const QString key = name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("DefaultStyle");
        dictVorlenStyles.setValue(key, QVariant::fromValue(set));
        clearStyleCache();
        yieldPoint();
    }
    if (!dictVorlenStyles.HasKey(QStringLiteral("DefaultStyle"))) {
        auto set = std::make_shared<ZRP_Vorlen::StyleSet>();
        set->setTextFont(QStringLiteral("Arial"));
        set->setTextColor(QColor(0, 0, 0));
        set->setTextSize(12);
        set->setTextBold(false);
        set->setTextItalic(false);
        set->setTextUnderline(false);
        set->setTextAlign(ZRP_Vorlen::TextAlignment::Left);
        set->setLineColor(QColor(0, 0, 0));
        set->setFillColor(clearWhite);
        set->setLineWidth(1.0);
        dictVorlenStyles.setValue(QStringLiteral("DefaultStyle"), QVariant::fromValue(set));
    }
}

ZRP_Vorlen::StylePtr ReportZRP::defaultStyle() const
{
    if (dictVorlenStyles.isNil())
        throw platform::NilObjectException(QStringLiteral("The report has no styles."));
    const QVariant v = dictVorlenStyles.Value(QStringLiteral("DefaultStyle"));
    if (!v.canConvert<ZRP_Vorlen::StylePtr>())
        throw platform::TypeMismatchException(QStringLiteral("\"DefaultStyle\" is not a style set."));
    return v.value<ZRP_Vorlen::StylePtr>();
}

// ---- run-time parameters

bool ReportZRP::HasDynamicVariables() const
{
    if (!oDBWrapper || !oDBWrapper->oDBInfo)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    return oDBWrapper->oDBInfo->HasDynamicVariables();
}

OXB_DatabaseKit::DBInfo* ReportZRP::conditionModel() const
{
    if (m_runSource && m_runSource->oDBInfo)
        return m_runSource->oDBInfo.get();
    if (oDBWrapper && oDBWrapper->oDBInfo)
        return oDBWrapper->oDBInfo.get();
    throw platform::NilObjectException(QStringLiteral("The report has no data source."));
}

QString ReportZRP::GetQueryParameters() const
{
    QStringList parts;
    for (const OXB_DatabaseKit::QueryConditionPtr& c : conditionModel()->aroQueryConditions) {
        if (!c->bIsRuntime)
            continue;
        parts << c->sUserLabel + QStringLiteral(": ") + platform::variantToText(c->TagHumanReadable);
    }
    return parts.join(QStringLiteral(", "));
}

// ---- the run sequence

bool ReportZRP::ReportCanRun() const
{
    for (const BandPtr& band : aroBands) {
        if (!sameText(band->BandType(), "Body") && !sameText(band->BandType(), "Break"))
            continue;
        for (const PrintItemPtr& item : band->Items())
            if (dynamic_cast<const PrintField*>(item.get()))
                return true;
    }
    return false;
}

QString ReportZRP::DateFormatLocale(const QString& code, const QDateTime& date)
{
    return ReportRun::DateFormatLocale(code, date);
}

void ReportZRP::Reset()
{
    aroBands.clear();
    aroPage.clear();
    arsScriptError.clear();
    // Rows and report-wide totals of an earlier run of this object would
    // otherwise be laid out and counted again.
    aroRows.clear();
    m_rowHeights.clear();
    m_breakRows.clear();
    aroReportHeaderFooterAggregates.clear();
    m_suppressDuplicateUIDs.clear();
    m_headersFooters.clear();
    m_spacerStyles.clear();
    clearStyleCache();
    dtReport = QDateTime::currentDateTime();
}

void ReportZRP::UpdateUI(const QString& key, const QString& value)
{
    if (!moReportThread)
        return;
    platform::Dictionary update;
    update.setValue(key, value);
    moReportThread->UpdateUI(update);
}

void ReportZRP::Stop()
{
    m_stopRequested = true;
    QMutexLocker lock(&m_interruptLock);
    if (m_interruptDb && m_interruptDb->handle())
        sqlite3_interrupt(m_interruptDb->handle());
    if (m_scriptStep)
        m_scriptStep->Interrupt();
}

bool ReportZRP::StopPending() const
{
    return m_stopRequested.load(std::memory_order_relaxed) || (moReportThread && moReportThread->StopRequested());
}

void ReportZRP::yieldPoint() const
{
    if (StopPending())
        throw RunStoppedException(QStringLiteral("The report run was stopped."));
}

void ReportZRP::beginRun(IRunHost* host)
{
    moReportThread = host;
    // A stop belongs to the run it was asked for: the next run starts clear.
    m_stopped = false;
    m_stopRequested = false;
    sLastError.clear();
    m_scriptErrorsShown.clear();
    if (m_scriptStep)
        m_scriptStep->BeginRun();
}

void ReportZRP::finishRun()
{
    QMutexLocker lock(&m_interruptLock);
    if (m_interruptDb && m_interruptDb->handle())
        sqlite3_progress_handler(m_interruptDb->handle(), 0, nullptr, nullptr);
    m_interruptDb.reset();
}

PageList ReportZRP::CreateReport(const std::shared_ptr<OXB_DatabaseKit::DBWrapper>& source, IRunHost* host)
{
    beginRun(host);
    std::optional<OXB_PrintKit::ItemStyleScope> styles;
    if (m_designStyles)
        styles.emplace(m_designStyles);
    try {
        Reset();
        if (!source)
            throw platform::NilObjectException(QStringLiteral("The report has no data source."));
        oDBWrapper = source;
        // The run's own schema copy and read-only connection: the caller's
        // model and the writers of the file are left alone.
        OXB_DatabaseKit::RunSource run = source->CreateRunSource();
        if (!run.error.isEmpty()) {
            sLastError = run.error;
            UpdateUI(QStringLiteral("error"), sLastError);
            finishRun();
            return aroPage;
        }
        m_runSource = std::make_shared<OXB_DatabaseKit::DBWrapper>(source->Type);
        m_runSource->oDBInfo = run.schema;
        m_runSource->setDb(run.db);
        {
            QMutexLocker lock(&m_interruptLock);
            m_interruptDb = run.db;
            sqlite3_progress_handler(run.db->handle(), 1000, &stopRequestedHandler, this);
        }
        if (!m_runSource->LoadFromJSON(toNlohmann(oReportJSON)))
            m_runSource->LoadSchema(nullptr, false);
        dictMetadata = m_runSource->Constants();

        if (std::optional<JSONItem> styles = jsonItem(oReportJSON.Lookup(QStringLiteral("Styles"), QVariant()), "Styles"))
            SetupVorlenStyles(styles->toVariant());
        LoadReportLayout(oReportJSON.Lookup(QStringLiteral("PageLayout"), QVariant()));
        const QVariant bands = oReportJSON.Lookup(QStringLiteral("Bands"), QVariant());
        if (!bands.isValid() || bands.isNull()) {
            finishRun();
            return aroPage;
        }
        if (pageSettingsRefused()) {
            finishRun();
            return aroPage;
        }
        ExtractBandInfo(bands);

        // The data kit builds the one bound, read-only statement; unanswered
        // optional parameters are already left out of it.
        const OXB_DatabaseKit::ReportQuery query = m_runSource->oDBInfo->BuildReportQuery(AsDataBands(AllBands()));
        SetupReportHeaderFooterAggregates();
        yieldPoint();
        QString error = query.error;
        std::unique_ptr<OXB_DatabaseKit::ReportCursor> cursor;
        if (error.isEmpty())
            cursor = OXB_DatabaseKit::ReportCursor::Open(run.db, query.statement, &error);
        if (!cursor) {
            yieldPoint();
            sLastError = error.isEmpty() ? QStringLiteral("The report statement could not run.") : error;
            UpdateUI(QStringLiteral("error"), sLastError);
            finishRun();
            return aroPage;
        }
        SQLiteRecordSetZRP records(std::move(cursor));
        if (!records.ErrorMessage().isEmpty()) {
            yieldPoint();
            sLastError = records.ErrorMessage();
            UpdateUI(QStringLiteral("error"), sLastError);
            finishRun();
            return aroPage;
        }
        runRowsAndPages(&records, false, [&records, this]() {
            // A statement that failed while its rows were read is no complete report.
            if (!records.ErrorMessage().isEmpty()) {
                yieldPoint();
                if (sLastError.isEmpty())
                    sLastError = records.ErrorMessage();
            }
        });
    } catch (const RunStoppedException&) {
        m_stopped = true;
        aroPage.clear();
    }
    finishRun();
    return aroPage;
}

PageList ReportZRP::CreateReport(const platform::db::RecordSetInterfacePtr& rows, IRunHost* host, bool* isNil)
{
    beginRun(host);
    if (isNil)
        *isNil = false;
    if (!rows)
        throw platform::NilObjectException(QStringLiteral("The report has no rows."));
    if (rows->RecordCount() < 1) {
        if (isNil)
            *isNil = true;
        return PageList();
    }
    std::optional<OXB_PrintKit::ItemStyleScope> styles;
    if (m_designStyles)
        styles.emplace(m_designStyles);
    try {
        m_runSource = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
        Reset();
        if (std::optional<JSONItem> styles = jsonItem(oReportJSON.Lookup(QStringLiteral("Styles"), QVariant()), "Styles"))
            SetupVorlenStyles(styles->toVariant());
        LoadReportLayout(oReportJSON.Lookup(QStringLiteral("PageLayout"), QVariant()));
        const QVariant bands = oReportJSON.Lookup(QStringLiteral("Bands"), QVariant());
        if (!bands.isValid() || bands.isNull() || pageSettingsRefused())
            return aroPage;
        ExtractBandInfo(bands);
        SetupReportHeaderFooterAggregates();
        runRowsAndPages(rows.get(), true, nullptr);
    } catch (const RunStoppedException&) {
        m_stopped = true;
        aroPage.clear();
    }
    return aroPage;
}

RowRef ReportZRP::rowOf(platform::db::RecordSetInterface* rs, bool memoryRows) const
{
    if (!memoryRows)
        return RowRef::fromRecord(rs);
    platform::Dictionary values;
    if (rs && !rs->EOF_()) {
        const quint32 n = rs->FieldCount();
        for (quint32 i = 0; i < n; ++i)
            if (const platform::db::DatabaseFieldPtr f = rs->IdxField(i))
                values.setValue(f->Name(), f->Value());
    }
    return RowRef::fromValues(values);
}

void ReportZRP::runRowsAndPages(platform::db::RecordSetInterface* rs, bool memoryRows,
                                const std::function<void()>& afterRows)
{
    if (oReportHeader)
        oReportHeaderRow = CreateRow(rowOf(rs, memoryRows), oReportHeader, false);
    dictAggregates = platform::Dictionary();
    dictSkipTrailingBand.clear();
    dictCounter.clear();
    // The innermost group level is the last Break band: the counters of the
    // bands below it start again with every group.
    iHighestBreak = -1;
    for (const BandPtr& band : aroBands)
        if (sameText(band->BandType(), "Break"))
            iHighestBreak = band->Index;
    iLastGroupChange = 0;
    mbGroupHadNoData = false;
    dictEvenOddCounter.clear();

    platform::Dictionary groupValues;
    qint64 next = 0;
    do {
        next = CreateRows(rs, next, groupValues, dictAggregates, memoryRows);
        yieldPoint();
    } while (next != -1);
    if (afterRows)
        afterRows();

    if (oReportFooter)
        oReportFooterGroup = CreateRow(rowOf(rs, memoryRows), oReportFooter, false);
    ApplyRowsToPage();
    ProcessHeadersFooters();
    // The errors of scripts stopped while they ran were told as they happened.
    QStringList untold;
    for (const QString& entry : std::as_const(arsScriptError))
        if (!m_scriptErrorsShown.contains(entry))
            untold << entry;
    if (!untold.isEmpty())
        UpdateUI(QStringLiteral("error"), QStringLiteral("Script Error: ") + untold.join(QStringLiteral(", ")));
    if (!sLastError.isEmpty())
        UpdateUI(QStringLiteral("error"), sLastError);
    ClearBandReferences();
}
