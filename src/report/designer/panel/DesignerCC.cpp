#include "report/designer/panel/DesignerCC.h"
#include "report/designer/inspector/winConstants.h"

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"
#include "platform/graphics/Graphics.h"
#include "report/common/PageSettings.h"
#include "report/common/modGlobals.h"
#include "report/data/ConnectionSection.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/designer/winDBConnection.h"
#include "report/designer/winDBFilter.h"
#include "report/designer/winDBRelations.h"
#include "report/texts/TextConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <algorithm>
#include <QImage>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSplitter>
#include <cmath>

namespace OXB_PrintKit {

using platform::Dictionary;
using platform::JSONItem;
using Json = nlohmann::ordered_json;

namespace {

const QString kInitialState = QStringLiteral("Initial State");
constexpr double kDefaultWidth = 612, kDefaultHeight = 792;
constexpr double kDefaultLeft = 36, kDefaultRight = 36, kDefaultTop = 72, kDefaultBottom = 36;
// Page sizes and margins read from a report file stay within 200 inches.
constexpr double kMaxPoints = 14400.0;

// The history keeps its own copy of a set-up, and a restore puts a copy
// back, so no later change to the live one reaches a step.
platform::PrinterSetupPtr copyOf(const platform::PrinterSetupPtr& setup)
{
    return setup ? std::make_shared<platform::PrinterSetup>(*setup) : nullptr;
}

// Copies of the entries of these names in the sheet (null for a name it
// lacks), each name once, so no later edit of the sheet reaches a step.
QVector<ReportStyleEntry> entriesOf(const StyleDictionary* sheet, const QStringList& names)
{
    QVector<ReportStyleEntry> entries;
    QStringList seen;
    for (const QString& name : names) {
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        const PrintStylePtr style = sheet ? sheet->Lookup(name) : nullptr;
        entries.append({name, style ? style->Clone() : nullptr});
    }
    return entries;
}

QStringList namesOf(const QVector<ReportStyleEntry>& entries)
{
    QStringList names;
    for (const ReportStyleEntry& e : entries)
        names << e.Name;
    return names;
}

QVariant item(const JSONItem& j)
{
    return QVariant::fromValue(j);
}

bool isNone(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A section that must be an object.
JSONItem objectSection(const QVariant& v)
{
    const JSONItem j = JSONItem::fromVariant(v);
    if (j.IsArray())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a JSON object"));
    return j;
}

// The number a JSON value stands for: numbers as they are, texts by their
// leading number (0 when there is none).
double leadingNumber(const QVariant& v)
{
    if (isNone(v))
        return 0;
    const int code = JSONItem::variantTypeCode(v);
    if (code == 2 || code == 3 || code == 5)
        return v.toDouble();
    if (code == 11)
        return v.toBool() ? 1 : 0;
    if (code == 8) {
        static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?)"));
        const auto m = re.match(v.toString());
        return m.hasMatch() ? m.captured(1).toDouble() : 0;
    }
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a number"));
}

QString memberText(const JSONItem& obj, const QString& name)
{
    const QVariant v = obj.Lookup(name, QVariant());
    if (isNone(v))
        return QString();
    if (JSONItem::isItem(v))
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a text value"));
    return JSONItem::variantTypeCode(v) == 11 ? (v.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                              : v.toString();
}

double pagePoints(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qBound(-kMaxPoints, v, kMaxPoints);
}

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Why the file's "PageLayout" cannot be printed, read as LoadReportLayout
// reads it but before any value is bounded; empty when it can or is absent.
QString pageLayoutProblem(const QVariant& value)
{
    if (isNone(value) || !JSONItem::isItem(value) || JSONItem::fromVariant(value).IsArray())
        return QString();
    const JSONItem layout = JSONItem::fromVariant(value);
    auto num = [&](const char* key) { return leadingNumber(layout.Lookup(QString::fromLatin1(key), QVariant())); };
    double left = num("PageLeftMargin"), right = num("PageRightMargin");
    double top = num("PageTopMargin"), bottom = num("PageBottomMargin");
    if (left == 0 && right == 0 && top == 0 && bottom == 0) {
        left = right = num("PageLeftRightMargin") / 2;
        top = bottom = num("PageTopBottomMargin") / 2;
    }
    return ReportFile::PageSettingsProblem(num("PageWidth"), num("PageHeight"), left, right, top, bottom);
}

// The file a stored report reference leads to: the path itself while its
// folder exists (the file itself need not).
QString resolveStoredReference(const QString& reference)
{
    if (reference.isEmpty())
        return QString();
    const QFileInfo info(reference);
    if (info.isDir() || !info.absoluteDir().exists())
        return QString();
    return info.absoluteFilePath();
}

QString storedReference(const QString& file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

} // namespace

JSONItem ListOrEmptyObject(const JSONItem& array)
{
    return array.Count() == 0 ? JSONItem() : array;
}

JSONItem ListSection(const QVariant& value)
{
    const JSONItem j = JSONItem::fromVariant(value);
    if (j.IsArray())
        return j;
    if (j.Count() == 0)
        return JSONItem::newArray();
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a JSON array"));
}

JSONItem ToItem(const Json& json)
{
    if (!json.is_object() && !json.is_array())
        throw platform::TypeMismatchException(QStringLiteral("Type mismatch: expected a JSON object or array"));
    const std::string text = json.dump();
    return JSONItem::parse(QByteArray::fromStdString(text));
}

Json ToJson(const JSONItem& item)
{
    const QByteArray text = item.toUtf8();
    return Json::parse(text.constBegin(), text.constEnd());
}

// ---------------------------------------------------------------- panel

DesignerCC::DesignerCC(IDesignSurface* surface, QWidget* parent) : QWidget(parent), m_surface(surface)
{
    if (!m_surface)
        throw platform::NilObjectException(QStringLiteral("The designer panel needs a design surface."));
    resize(860, 600);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("imSplitter1"));
    m_splitter->setChildrenCollapsible(false);
    // One pixel, the 10-pixel bar and one pixel between host and inspector.
    m_splitter->setHandleWidth(12);
    layout->addWidget(m_splitter);
    if (QWidget* w = m_surface->Widget()) {
        m_splitter->addWidget(w);
        m_splitter->setStretchFactor(0, 1);
    }
    // Dragging the bar leaves the host and the inspector their design widths
    // at least. These are limits of the drag only, not minimum sizes, so the
    // window around the panel can still be made narrower.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { keepSplitterLimits(); });
    m_surface->UndoChanged = [this] {
        if (!m_movingHistory)
            surfaceRecordedStep();
        if (UndoChanged)
            UndoChanged();
    };
}

DesignerCC::~DesignerCC()
{
    if (m_surface) {
        m_surface->UndoChanged = nullptr;
        if (m_surface->Widget() && m_surface->Widget()->parent() == m_splitter)
            m_surface->Widget()->setParent(nullptr); // the surface is not ours
    }
    if (m_plist && m_plist->parent() == m_splitter)
        m_plist->setParent(nullptr); // nor is the inspector
}

void DesignerCC::keepSplitterLimits()
{
    const int index = m_plist ? m_splitter->indexOf(m_plist) : -1;
    if (index != 1)
        return;
    QList<int> sizes = m_splitter->sizes();
    const int total = sizes[0] + sizes[1];
    // When the panel is too narrow for both, the inspector keeps its width.
    const int inspector = std::min(std::max(sizes[1], kInspectorWidth), std::max(kInspectorWidth, total - kHostWidth));
    if (inspector == sizes[1])
        return;
    sizes[1] = inspector;
    sizes[0] = total - inspector;
    const QSignalBlocker block(m_splitter);
    m_splitter->setSizes(sizes);
}

void DesignerCC::setPList(QWidget* inspector)
{
    if (!inspector || inspector == m_plist)
        return;
    if (m_plist && m_plist->parent() == m_splitter)
        m_plist->setParent(nullptr);
    m_plist = inspector;
    m_plist->setObjectName(QStringLiteral("PList"));
    // The inspector keeps its width at the right edge; the host takes what
    // the panel gains or loses.
    m_splitter->addWidget(m_plist);
    const int index = m_splitter->indexOf(m_plist);
    m_splitter->setStretchFactor(index, 0);
    QList<int> sizes = m_splitter->sizes();
    const int total = std::max(width() - m_splitter->handleWidth(), kHostWidth + kInspectorWidth);
    for (int& size : sizes)
        size = 0;
    if (index > 0)
        sizes[0] = total - kInspectorWidth;
    sizes[index] = kInspectorWidth;
    m_splitter->setSizes(sizes);
}

void DesignerCC::Scroller_MouseCoordinates(qint64 x, qint64 y)
{
    if (MouseCoordinates)
        MouseCoordinates(x, y);
}

void DesignerCC::Scroller_BandCoordinates(const QString& band, qint64 x, qint64 y)
{
    if (BandCoordinates)
        BandCoordinates(band, x, y);
}

void DesignerCC::Scroller_PerformUpdateToolbar()
{
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
}

void DesignerCC::PList_PropertyChanged(const QString&)
{
    m_surface->RefreshDesignerObjects();
    m_surface->PListChanged();
}

void DesignerCC::setPrinterSetup(const platform::PrinterSetupPtr& setup)
{
    // The "Page Size" step the resize records holds the design before the
    // change, so the set-up is taken only once the step is recorded.
    const UndoList& undo = m_surface->aroUndo();
    const ReportUndoPtr last = undo.isEmpty() ? nullptr : undo.last();
    ResizePage(setup);
    mPrinterSetup = setup;
    // A set-up that came with a recorded step goes back and forth with it,
    // and the mark follows the history; one that resized the page without a
    // step (none, or no usable page) is a change outside the history. The
    // set-up is saved with the report; a load resets the mark afterwards.
    const bool recorded = !undo.isEmpty() && undo.last() != last;
    if (!recorded)
        m_changedOutsideUndo = true;
}

void DesignerCC::ConfirmPrinterSetup(const platform::PrinterSetupPtr& setup, const platform::PrinterSetup& shown)
{
    if (!setup)
        return;
    // Fractions of a point below any printer's reach are no change of page.
    constexpr double kSamePage = 0.001;
    const std::optional<QSizeF> page = PageOf(*setup);
    if (!page || std::abs(page->width() - m_surface->GetWidth()) > kSamePage
        || std::abs(page->height() - m_surface->GetHeight()) > kSamePage) {
        setPrinterSetup(setup);
        return;
    }
    // The page stays as it is, and so do the items on it. The set-up's
    // settings text is what a save writes of it: when the dialog gives back
    // what it showed, nothing was chosen. A report without a set-up of its
    // own then takes it without a mark, for its next save to write; margins,
    // a printer or any other setting chosen mark the report, with a set-up of
    // its own or without.
    if (setup->SetupString() == shown.SetupString()) {
        if (!mPrinterSetup)
            mPrinterSetup = setup;
        return;
    }
    mPrinterSetup = setup;
    changedOutsideUndo();
}

QString DesignerCC::UpdateSQL() const
{
    auto* s = schema();
    if (!s)
        return QString();
    return s->UpdateSQL(AsDataBands(m_surface->aroBands()));
}

void DesignerCC::UpdateStyles(const QStringList& names)
{
    m_surface->UpdateStyles(names);
    m_surface->Invalidate();
}

void DesignerCC::StylesEdited(const QStringList& names, const StyleDictionary& before,
                              const QVector<QPair<QString, QString>>& renames)
{
    if (names.isEmpty())
        return;
    // The step holds the items as they were and the entries the sheet had.
    m_surface->UndoAdd(mStrings::Styles());
    const UndoList& undo = m_surface->aroUndo();
    if (!undo.isEmpty())
        undo.last()->Styles = entriesOf(&before, names);
    // A rename changes a style's name, not its look: its items follow it, in
    // the order the renames were saved (a style renamed twice, or renamed to
    // a name another style had before, ends on the right one).
    for (const auto& [from, to] : renames)
        for (const BandPtr& band : m_surface->aroBands()) {
            if (!band)
                continue;
            for (const StyledItemPtr& item : band->StyledItems())
                if (item && item->StyleName().compare(from, Qt::CaseInsensitive) == 0)
                    item->setStyleName(to);
        }
    UpdateStyles(names);
}

bool DesignerCC::FieldAddIsOkay(const QString& table, const QString& field)
{
    return FieldAddCheck ? FieldAddCheck(table, field) : false;
}

bool DesignerCC::TableViewAddIsOkay(const QString& name)
{
    return TableViewAddCheck ? TableViewAddCheck(name) : false;
}

void DesignerCC::UpdateLoadStatus(const QString& text)
{
    if (LoadStatusUpdate)
        LoadStatusUpdate(text);
}

void DesignerCC::Open()
{
    Init();
}

void DesignerCC::UpdateWindowTitle(const QString& text)
{
    QString title = QStringLiteral("Vorlen Designer");
    if (oDBWrapper) {
        // The title names the database that is connected: a file that did
        // not open (refused, gone, no database) is none.
        const platform::db::DatabasePtr db = oDBWrapper->db();
        const bool unopened = sameText(oDBWrapper->Type, "sqlite") && (!db || !db->isConnected());
        const QString name = unopened ? OXB_DatabaseKit::DBWrapper::NoDatabaseName() : oDBWrapper->DatabaseName();
        // The kind as the program spells it, however the report file or
        // the connection wrote it.
        const QString kind = sameText(oDBWrapper->Type, "sqlite") ? QStringLiteral("SQLite") : oDBWrapper->Type;
        title += QStringLiteral(" (") + kind + QStringLiteral(": ") + name + QLatin1Char(')');
    }
    if (!text.trimmed().isEmpty())
        title += QStringLiteral(" - ") + text;
    if (TitleChange)
        TitleChange(title);
}

OXB_DatabaseKit::DBInfo* DesignerCC::schema() const
{
    auto* source = m_surface->DataSource();
    return source ? source->oDBInfo.get() : nullptr;
}

// ---------------------------------------------------------------- new report

void DesignerCC::Reset()
{
    m_surface->aroBands().clear();
    m_surface->aroUndo().clear();
    m_surface->aroRedo().clear();
    m_savedEntry.reset();
    m_surface->Reset(kDefaultWidth, kDefaultHeight, kDefaultLeft, kDefaultRight, kDefaultTop, kDefaultBottom);
    m_surface->Invalidate();
}

void DesignerCC::Init()
{
    Reset();
    struct Row {
        const char* type;
        double top, height;
        int flags; // 1 BorderBottom false, 2 BorderBottom true, 4 BorderTop true, 8 BorderTop false, 16 hidden
    };
    static const Row rows[] = {{"ReportHeader", 18, 60, 1 | 16},
                               {"Header", 48, 60, 2},
                               {"Body", 128, 50, 0},
                               {"Footer", 158, 27, 4},
                               {"ReportFooter", 188, 27, 8 | 16}};
    BandPtr header, footer;
    for (const Row& r : rows) {
        auto band = PrintBand::Create(m_surface);
        band->setTop(r.top);
        band->setLeft(0);
        band->setWidth(540);
        band->setHeight(r.height);
        band->setBandType(QString::fromLatin1(r.type));
        if (r.flags & 1)
            band->BorderBottom = false;
        if (r.flags & 2)
            band->BorderBottom = true;
        if (r.flags & 4)
            band->BorderTop = true;
        if (r.flags & 8)
            band->BorderTop = false;
        if (r.flags & 16)
            band->setVisible(false);
        m_surface->aroBands().append(band);
        if (band->BandType() == QLatin1String("Header"))
            header = band;
        if (band->BandType() == QLatin1String("Footer"))
            footer = band;
    }

    if (oDBWrapper) {
        EnsureDictStyles(); // new items take the sheet's "DefaultStyle"
        QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
        platform::Graphics g(scratch);

        auto title = std::make_shared<PrintText>(m_surface);
        title->setBand(header);
        title->setTop(0);
        title->TextSize = 16;
        title->Bold = true;
        title->Alignment = 2;
        title->Data = QStringLiteral("Report Title");
        title->setUID(m_surface->GetUniqueName(title.get(), QStringLiteral("Text")));
        title->setLeft(0);
        title->setWidth(540);
        title->setHeight(18);
        header->AppendItem(title);

        auto date = std::make_shared<PrintText>(m_surface);
        date->setBand(footer);
        date->Data = QStringLiteral("Printed: //");
        date->Format = QStringLiteral("TS_ShortShort");
        date->setUID(m_surface->GetUniqueName(date.get(), QStringLiteral("Text")));
        date->setHeight(double(date->CalcHeight(g)));
        date->setWidth(double(date->CalcWidth(g) + 200));
        date->setLeft(0);
        date->setTop(0);
        footer->AppendItem(date);

        auto page = std::make_shared<PrintText>(m_surface);
        page->setBand(footer);
        page->Alignment = 3;
        page->Data = QStringLiteral("Page #### of %%%%");
        page->setUID(m_surface->GetUniqueName(page.get(), QStringLiteral("Text")));
        page->setHeight(double(page->CalcHeight(g)));
        page->setWidth(double(page->CalcWidth(g) + 100));
        page->setLeft(footer->Width() - page->Width() - 1);
        page->setTop(0);
        footer->AppendItem(page);

        // Each item is given a style of its own look, as a saved report's
        // items have them, so that editing a style restyles exactly the items
        // that show it and a save keeps the edit.
        NameTextStylesByLook(StyledBandList{header, footer});
    }

    m_surface->Invalidate();
    m_changedOutsideUndo = false;
    pushBaseState();
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
}

std::optional<QSizeF> DesignerCC::PageOf(const platform::PrinterSetup& setup)
{
    const double factor = setup.HorizontalResolution() / 72.0;
    const double width = factor > 0 ? double(setup.PageWidth()) / factor : 0;
    const double height = factor > 0 ? double(setup.PageHeight()) / factor : 0;
    if (!(width >= 1 && height >= 1 && width <= kMaxPoints && height <= kMaxPoints))
        return std::nullopt;
    return QSizeF(width, height);
}

void DesignerCC::ResizePage(const platform::PrinterSetupPtr& setup)
{
    const std::optional<QSizeF> page = setup ? PageOf(*setup) : std::nullopt;
    if (!page) {
        // A set-up without a usable page never reaches the canvas.
        m_surface->Reset(kDefaultWidth, kDefaultHeight, kDefaultLeft, kDefaultRight, kDefaultTop, kDefaultBottom);
        return;
    }
    m_surface->SetNewPageSize(page->width(), page->height(), false);
}

// ---------------------------------------------------------------- report definition

JSONItem DesignerCC::BuildReportLayout() const
{
    JSONItem o;
    o.setValue(QStringLiteral("PageWidth"), m_surface->GetWidth());
    o.setValue(QStringLiteral("PageHeight"), m_surface->GetHeight());
    o.setValue(QStringLiteral("PageLeftMargin"), m_surface->LeftMargin());
    o.setValue(QStringLiteral("PageRightMargin"), m_surface->RightMargin());
    o.setValue(QStringLiteral("PageTopMargin"), m_surface->TopMargin());
    o.setValue(QStringLiteral("PageBottomMargin"), m_surface->BottomMargin());
    return o;
}

JSONItem DesignerCC::BuildReportWindow() const
{
    QRect r;
    if (WindowBounds)
        r = WindowBounds();
    else if (const QWidget* w = window())
        r = w->geometry();
    JSONItem a = JSONItem::newArray();
    a.Append(qint64(r.left()));
    a.Append(qint64(r.top()));
    a.Append(qint64(r.width()));
    a.Append(qint64(r.height()));
    return a;
}

JSONItem DesignerCC::BuildReportConnection() const
{
    return ToItem(OXB_DatabaseKit::BuildConnectionJSON(*oDBWrapper));
}

JSONItem DesignerCC::BuildReportStyles() const
{
    StyledBandList bands;
    for (const auto& b : m_surface->aroBands())
        bands.append(b);
    const StyleDictionary styles = ExtractReportStyles(bands);
    JSONItem a = JSONItem::newArray();
    for (const auto& style : styles.Values())
        a.Append(item(PrintStyle::SerializeJSON(style)));
    return ListOrEmptyObject(a);
}

JSONItem DesignerCC::BuildReportBands() const
{
    JSONItem a = JSONItem::newArray();
    for (const auto& b : m_surface->aroBands())
        a.Append(item(b->SerializeJSON()));
    return ListOrEmptyObject(a);
}

JSONItem DesignerCC::BuildWhereConditions() const
{
    auto* s = schema();
    if (!s)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    JSONItem a = JSONItem::newArray();
    for (const auto& c : s->aroQueryConditions)
        a.Append(item(ToItem(c->SerializeJSON())));
    return ListOrEmptyObject(a);
}

JSONItem DesignerCC::BuildReportPrinterSetup() const
{
    JSONItem o;
    if (mPrinterSetup) {
        o.setValue(QStringLiteral("PrinterSetupOS"), QStringLiteral("Win"));
        o.setValue(QStringLiteral("SetupString"), OXB_DatabaseKit::Base64Lines(mPrinterSetup->SetupString().toUtf8()));
    }
    return o;
}

JSONItem DesignerCC::BuildReportJSON()
{
    if (!oDBWrapper || !oDBWrapper->oDBInfo || !schema())
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    JSONItem r;
    r.setValue(QStringLiteral("FileVersion"), qint64(2));
    r.setValue(QStringLiteral("VorlenVersion"), QStringLiteral("2.0.9"));
    r.setValue(QStringLiteral("Name"), m_surface->ReportName());
    r.setValue(QStringLiteral("SQL"), UpdateSQL());
    r.setValue(QStringLiteral("PageLayout"), item(BuildReportLayout()));
    r.setValue(QStringLiteral("Window"), item(BuildReportWindow()));
    r.setValue(QStringLiteral("Connection"), item(BuildReportConnection()));
    r.setValue(QStringLiteral("Styles"), item(BuildReportStyles()));
    r.setValue(QStringLiteral("Bands"), item(BuildReportBands()));
    r.setValue(QStringLiteral("WhereConditions"), item(BuildWhereConditions()));
    if (mPrinterSetup)
        r.setValue(QStringLiteral("Setup"), item(BuildReportPrinterSetup()));
    r.setValue(QStringLiteral("DBInfo"), item(ToItem(oDBWrapper->oDBInfo->ToJSON(BuildSchemaDict(), false))));
    return r;
}

// ---------------------------------------------------------------- saving

bool DesignerCC::writeReport(const QString& path, bool compact)
{
    const QByteArray text = BuildReportJSON().toUtf8(compact);
    // A failed save keeps the old file whole and says so: the report stays
    // marked as changed.
    platform::SafeSaveFile file(path);
    if (file.open() && file.write(text) && file.commit())
        return true;
    const QString reason = file.errorString();
    qInfo().noquote() << "Report not saved to" << path << ":" << reason;
    modGlobals::MessageBox(mStrings::Report_Save_Failed(), QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason);
    return false;
}

void DesignerCC::afterSave()
{
    m_surface->aroUndo().clear();
    m_surface->aroRedo().clear();
    // The saved state is the new base: later commands mark the report changed.
    m_changedOutsideUndo = false;
    pushBaseState();
}

bool DesignerCC::requireSource()
{
    if (oDBWrapper)
        return true;
    platform::prompter().ErrorBox(mStrings::You_are_not_connected_to(), platform::MessageDialogSpec::Icon::Caution);
    return false;
}

bool DesignerCC::writeReportTo(const QString& file, bool compact)
{
    // The definition carries the name of the file it is written to, also on
    // the first save of a new report; the report is that file's from then on.
    // A write that fails leaves name and path as they were.
    const QString oldPath = m_surface->ReportPath();
    const QString oldName = m_surface->ReportName();
    m_surface->setReportPath(storedReference(file));
    m_surface->setReportName(QFileInfo(file).fileName());
    const auto putBack = [&] {
        m_surface->setReportPath(oldPath);
        m_surface->setReportName(oldName);
    };
    bool written = false;
    try {
        written = writeReport(file, compact);
    } catch (...) {
        putBack();
        throw;
    }
    if (!written)
        putBack();
    return written;
}

bool DesignerCC::SaveReport()
{
    if (!requireSource())
        return false;
    QString file;
    if (m_surface->ReportPath().isEmpty()) {
        if (AskSaveFileName)
            file = AskSaveFileName(QStringLiteral("MyReport"));
    } else {
        file = resolveStoredReference(m_surface->ReportPath());
        if (file.isEmpty() && AskSaveFileName)
            file = AskSaveFileName(oDBWrapper ? oDBWrapper->DatabaseName() : QStringLiteral("MyReport"));
    }
    if (file.isEmpty())
        return false;
    if (!writeReportTo(file, false))
        return false;
    afterSave();
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
    UpdateWindowTitle(QFileInfo(file).fileName());
    return true;
}

bool DesignerCC::SaveReportAs()
{
    if (!requireSource())
        return false;
    const QString file = AskSaveFileName ? AskSaveFileName(QStringLiteral("MyReport")) : QString();
    if (file.isEmpty())
        return false;
    if (!writeReportTo(file, true))
        return false;
    UpdateWindowTitle(QFileInfo(file).fileName());
    afterSave();
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
    return true;
}

QString DesignerCC::SaveReportText()
{
    const QString text = QString::fromUtf8(BuildReportJSON().toUtf8(true));
    afterSave();
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
    return text;
}

// ---------------------------------------------------------------- opening

QString DesignerCC::CheckReportText(const QByteArray& utf8)
{
    if (utf8.size() > kMaxReportFileBytes)
        return mStrings::Report_file_too_large().arg(kMaxReportFileBytes / (1024 * 1024));
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxReportNesting)
                return mStrings::Report_file_too_deep().arg(kMaxReportNesting);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return QString();
}

void DesignerCC::showInvalidFile(const QString& reason)
{
    // The box names the file it could not open (when a file was being read).
    QString text = reason;
    if (!m_openingFile.isEmpty()) {
        const QString shown = QDir::toNativeSeparators(m_openingFile);
        if (!text.contains(shown))
            text = shown + QStringLiteral("\n\n") + text;
    }
    qInfo().noquote() << "Report not opened:" << text;
    modGlobals::MessageBox(QStringLiteral("Invalid File"), text);
}

void DesignerCC::failedOpen()
{
    Init();
    m_surface->setReportPath(QString());
    m_surface->setReportName(QString());
    UpdateWindowTitle(QString());
}

bool DesignerCC::OpenReport(const QString& file)
{
    struct Opening {
        QString& slot;
        ~Opening() { slot.clear(); }
    } opening{m_openingFile};
    m_openingFile = QFileInfo(file).absoluteFilePath();
    Init();
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists() || !info.isFile())
        return false;
    if (info.size() > kMaxReportFileBytes) {
        showInvalidFile(mStrings::Report_file_too_large().arg(kMaxReportFileBytes / (1024 * 1024)));
        failedOpen();
        if (PerformUpdateToolbar)
            PerformUpdateToolbar();
        return false;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showInvalidFile(QDir::toNativeSeparators(file) + QStringLiteral("\n") + f.errorString());
        failedOpen();
        if (PerformUpdateToolbar)
            PerformUpdateToolbar();
        return false;
    }
    const QByteArray bytes = f.read(kMaxReportFileBytes + 1);
    f.close();

    m_surface->setReportPath(storedReference(file));
    m_surface->setReportName(info.fileName());
    bool ok = false;
    try {
        ok = OpenReportText(QString::fromUtf8(bytes));
    } catch (const platform::RuntimeException& e) {
        showInvalidFile(e.Message());
        ok = false;
    } catch (const std::exception& e) {
        showInvalidFile(QString::fromUtf8(e.what()));
        ok = false;
    }
    if (!ok)
        failedOpen();
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
    return ok;
}

bool DesignerCC::OpenReportText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const QString refused = CheckReportText(utf8);
    if (!refused.isEmpty()) {
        showInvalidFile(refused);
        return false;
    }
    JSONItem report;
    if (!text.trimmed().isEmpty()) {
        try {
            report = JSONItem::parse(utf8);
        } catch (const platform::JSONException&) {
            showInvalidFile(QStringLiteral("The data passed in is not a valid JSON string."));
            return false;
        }
    }
    if (report.IsArray()) {
        showInvalidFile(mStrings::Report_not_an_object());
        return false;
    }
    // The data kit reads the connection and the schema sections only.
    JSONItem dataSections;
    for (const char* name : {"FileVersion", "Connection", "DBInfo", "Tables", "View", "Relations"}) {
        const QString key = QString::fromLatin1(name);
        if (report.HasName(key))
            dataSections.setValue(key, report.Value(key));
    }
    const Json raw = ToJson(dataSections);
    Init();

    // Refused before anything is connected: a connection that can never be
    // made and a page that cannot be printed.
    for (const QString& refusal :
         {OXB_DatabaseKit::RefusedConnection(raw), pageLayoutProblem(report.Lookup(QStringLiteral("PageLayout"), QVariant()))}) {
        if (!refusal.isEmpty()) {
            showInvalidFile(refusal);
            return false;
        }
    }
    const auto connection = OXB_DatabaseKit::ReadConnectionJSON(raw);
    if (!connection) {
        showInvalidFile(mStrings::Report_no_connection());
        return false;
    }
    const QString& type = connection->db;
    bool userCancelled = false;
    if (sameText(type, "CubeSQL") || sameText(type, "PostgreSQL") || sameText(type, "MySQL") || sameText(type, "odbc")
        || sameText(type, "informix")) {
        if (ConnectionDialog) {
            oDBWrapper = ConnectionDialog(connection->form);
        } else {
            winDBConnection dialog(window());
            oDBWrapper = dialog.Connect(connection->form);
            userCancelled = !oDBWrapper && dialog.UserCancelled;
        }
    } else if (sameText(type, "sqlite")) {
        ConnectSQLite(connection->dbFile);
    } else {
        oDBWrapper = DBWrapperPtr(OXB_DatabaseKit::OpenConnection(*connection).release());
    }

    // The canvas never keeps a source the panel has let go.
    m_surface->setDataSource(oDBWrapper.get());
    ReportHeaderFix(report);

    if (!oDBWrapper) {
        m_surface->setReportName(QString());
        m_surface->setReportPath(QString());
        // A cancelled connection window is the user's choice, not a failure.
        if (!userCancelled)
            modGlobals::Alert(modGlobals::AlertTypes::Caution, mStrings::connection_error(),
                              mDesignerStrings::Couldnt_connect_to_db(), QStringLiteral("OK"), QString(), QString());
        return false;
    }
    oDBWrapper->LoadSchema(this, false);
    m_surface->setDataSource(oDBWrapper.get());
    m_surface->LoadObjectList();
    LoadReport(report, raw);
    return true;
}

// ---------------------------------------------------------------- loading

void DesignerCC::LoadReport(const JSONItem& report, const Json& raw)
{
    if (!oDBWrapper)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    Reset();
    oDBWrapper->LoadFromJSON(raw);
    LoadReportPrinterSetup(report.Lookup(QStringLiteral("Setup"), QVariant()));
    LoadReportLayout(report.Lookup(QStringLiteral("PageLayout"), QVariant()));
    LoadReportWindow(report.Lookup(QStringLiteral("Window"), QVariant()));
    LoadReportStyles(report.Lookup(QStringLiteral("Styles"), QVariant()));
    Dictionary details;
    details.setValue(QStringLiteral("VorlenVersion"), leadingNumber(report.Lookup(QStringLiteral("VorlenVersion"), QVariant())));
    details.setValue(QStringLiteral("OldLeftMargin"), m_surface->LeftMargin());
    LoadReportBands(report.Lookup(QStringLiteral("Bands"), QVariant()), details);
    LoadReportWhereConditions(report.Lookup(QStringLiteral("WhereConditions"), QVariant()));
    oDBWrapper->LoadSchema(this, true);
    QString missing;
    if (oDBWrapper->CheckForMissingFields(AsDataBands(m_surface->aroBands()), missing))
        modGlobals::MessageBox(mStrings::Error_Missing_Schema(), missing);
    m_surface->LoadObjectList();
    m_surface->Invalidate();
    // A freshly opened report is unchanged: its own state is the only base,
    // whatever the printer set-up recorded on the way.
    m_surface->aroUndo().clear();
    m_surface->aroRedo().clear();
    m_changedOutsideUndo = false;
    pushBaseState();
    UpdateWindowTitle(m_surface->ReportName());
}

void DesignerCC::LoadReportPrinterSetup(const QVariant& value)
{
    // A report that brings no set-up of its own has none afterwards: the one
    // of the report shown before must not be saved into it.
    if (isNone(value)) {
        if (mPrinterSetup)
            setPrinterSetup(nullptr);
        return;
    }
    const JSONItem setup = objectSection(value);
    const QString os = memberText(setup, QStringLiteral("PrinterSetupOS"));
    if (!sameText(os, "Win")) {
        if (mPrinterSetup)
            setPrinterSetup(nullptr);
        return;
    }
    const QByteArray decoded =
        QByteArray::fromBase64(memberText(setup, QStringLiteral("SetupString")).toUtf8());
    auto printer = std::make_shared<platform::PrinterSetup>();
    printer->MaxHorizontalResolution = 300;
    printer->MaxVerticalResolution = 300;
    setPrinterSetup(printer);
    printer->setSetupString(QString::fromUtf8(decoded));
}

void DesignerCC::LoadReportLayout(const QVariant& value)
{
    if (isNone(value))
        return;
    const JSONItem layout = objectSection(value);
    auto num = [&](const char* key) {
        return pagePoints(leadingNumber(layout.Lookup(QString::fromLatin1(key), QVariant())));
    };
    const double width = num("PageWidth"), height = num("PageHeight");
    double left = num("PageLeftMargin"), right = num("PageRightMargin");
    double top = num("PageTopMargin"), bottom = num("PageBottomMargin");
    if (left == 0 && right == 0 && top == 0 && bottom == 0) {
        left = right = num("PageLeftRightMargin") / 2;
        top = bottom = num("PageTopBottomMargin") / 2;
    }
    m_surface->Reset(width, height, left, right, top, bottom);
    m_surface->Invalidate();
}

void DesignerCC::LoadReportWindow(const QVariant& value)
{
    if (isNone(value))
        return;
    const JSONItem window = JSONItem::fromVariant(value);
    auto whole = [&](qint64 i) {
        const double v = leadingNumber(window.ValueAt(i));
        return int(qBound(-1e6, std::isfinite(v) ? v : 0.0, 1e6));
    };
    const QRect bounds(whole(0), whole(1), whole(2), whole(3));
    if (WindowSuggestion)
        WindowSuggestion(bounds);
}

void DesignerCC::LoadReportStyles(const QVariant& value)
{
    EnsureDictStyles();
    if (isNone(value))
        return;
    const JSONItem styles = ListSection(value);
    for (qint64 i = 0; i < styles.Count(); ++i)
        objectSection(styles.ValueAt(i)); // every element must be an object
    AddReportStyles(styles);
}

void DesignerCC::LoadReportBands(const QVariant& value, const Dictionary& details)
{
    if (isNone(value))
        return;
    const JSONItem bands = ListSection(value);
    BandList& list = m_surface->aroBands();
    const double width = m_surface->GetWidth() - m_surface->LeftMargin() - m_surface->RightMargin();
    for (qint64 i = 0; i < bands.Count(); ++i) {
        JSONItem band = objectSection(bands.ValueAt(i));
        band.setValue(QStringLiteral("width"), width);
        list.append(PrintBand::FromJSON(band, m_surface, details));
    }

    BandPtr header, footer;
    for (const auto& b : list) {
        if (sameText(b->BandType(), "ReportHeader")) {
            header = b;
        } else if (sameText(b->BandType(), "ReportFooter") || sameText(b->BandType(), "Grand Summary Trailing")) {
            footer = b;
            b->setBandType(QStringLiteral("ReportFooter"));
        }
    }
    if (!header) {
        auto h = PrintBand::Create(m_surface);
        h->setTop(18);
        h->setLeft(0);
        h->setWidth(540);
        h->setHeight(60);
        h->setBandType(QStringLiteral("ReportHeader"));
        h->BorderBottom = false;
        h->setVisible(false);
        list.insert(0, h);
        for (qsizetype i = 1; i < list.size(); ++i)
            list[i]->setTop(list[i]->Top() + 60);
    }
    qint64 bottom = 0;
    for (qsizetype i = 1; i < list.size(); ++i)
        bottom = qMax(bottom, qint64(list[i]->Top() + list[i]->Height()));
    if (!footer) {
        auto f = PrintBand::Create(m_surface);
        f->setTop(double(bottom));
        f->setLeft(0);
        f->setWidth(540);
        f->setHeight(27);
        f->setBandType(QStringLiteral("ReportFooter"));
        f->BorderTop = false;
        f->setVisible(false);
        list.append(f);
    }
}

void DesignerCC::LoadReportWhereConditions(const QVariant& value)
{
    if (isNone(value))
        return;
    auto* s = schema();
    if (!s)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    const JSONItem list = ListSection(value);
    for (qint64 i = 0; i < list.Count(); ++i) {
        const JSONItem c = objectSection(list.ValueAt(i));
        s->aroQueryConditions.append(std::make_shared<OXB_DatabaseKit::QueryCondition>(ToJson(c)));
    }
}

bool DesignerCC::ReportHeaderFix(JSONItem& report)
{
    if (!report.HasName(QStringLiteral("Bands")))
        return false;
    const QVariant value = report.Value(QStringLiteral("Bands"));
    if (isNone(value))
        throw platform::NilObjectException(QStringLiteral("The report's bands are null."));
    const JSONItem bands = ListSection(value);
    int headers = 0;
    for (qint64 i = 0; i < bands.Count(); ++i)
        if (sameText(memberText(objectSection(bands.ValueAt(i)), QStringLiteral("type")), "ReportHeader"))
            ++headers;
    if (headers < 2)
        return false;
    const qint64 answer = modGlobals::Alert(
        modGlobals::AlertTypes::Question, QStringLiteral("Multiple ReportHeader Bands Found"),
        QStringLiteral("Multiple ReportHeader bands were found on this report template. Would you like to fix this "
                       "automatically? \nDo not save if the results are not as desired!"),
        QStringLiteral("Fix Template"), QStringLiteral("Don't Fix"), QString(), window());
    if (answer != modGlobals::kAlertAction)
        return false;
    JSONItem kept = JSONItem::newArray();
    double top = 0;
    for (qint64 i = 0; i < bands.Count(); ++i) {
        JSONItem band = objectSection(bands.ValueAt(i));
        if (!band.HasName(QStringLiteral("type")))
            throw platform::KeyNotFoundException(QStringLiteral("Key: type"));
        if (sameText(memberText(band, QStringLiteral("type")), "ReportHeader")
            && qint64(leadingNumber(band.Value(QStringLiteral("index")))) != 0)
            continue;
        band.setValue(QStringLiteral("top"), top);
        kept.Append(item(band));
        top += leadingNumber(band.Value(QStringLiteral("height")));
    }
    report.setValue(QStringLiteral("Bands"), item(kept));
    return true;
}

// ---------------------------------------------------------------- data source

void DesignerCC::NewConnection(const DBWrapperPtr& source)
{
    if (!source)
        return;
    if (oDBWrapper) {
        oDBWrapper->Close();
        oDBWrapper.reset();
        m_surface->setDataSource(nullptr);
        Init();
    }
    oDBWrapper = source;
    m_surface->setDataSource(source.get());
    source->LoadSchema(this, false);
    m_surface->LoadObjectList();
    UpdateWindowTitle(QString());
    Init();
}

void DesignerCC::NewConnection(const QString& connectionString)
{
    DBWrapperPtr result;
    if (ConnectionDialog) {
        result = ConnectionDialog(connectionString);
    } else {
        winDBConnection dialog(window());
        result = dialog.Connect(connectionString);
    }
    if (!result)
        return;
    if (oDBWrapper) {
        oDBWrapper->Close();
        oDBWrapper.reset();
        m_surface->setDataSource(nullptr);
    }
    oDBWrapper = result;
    m_surface->setDataSource(result.get());
    result->LoadSchema(this, false);
    m_surface->LoadObjectList();
    UpdateWindowTitle(QString());
    Init();
}

void DesignerCC::ConnectSQLite(const QString& file)
{
    // The canvas keeps its source until the new one is installed; the old
    // wrapper stays alive through the canvas's reference until then.
    auto previous = oDBWrapper;
    auto source = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    oDBWrapper = source;
    auto install = [&] { m_surface->setDataSource(source.get()); };
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        source->setSQLiteDatabaseFile(file);
        if (source->Connect()) {
            install();
            return;
        }
    }
    platform::OpenFileRequest request;
    request.title = mStrings::Open_Database() + QStringLiteral(" - ") + mDesignerStrings::Select_SQLite_Database();
    const QString chosen = platform::prompter().OpenFileDialog(request);
    if (chosen.isEmpty()) {
        install();
        return;
    }
    source->setSQLiteDatabaseFile(chosen);
    if (!source->Connect()) {
        modGlobals::MessageBox(mStrings::connection_error(), source->ConnectFailureText());
        // A refused file is not the report's database: a later save keeps
        // the file the report named.
        source->setSQLiteDatabaseFile(file);
    }
    install();
}

void DesignerCC::RescanSchema(bool keepManual)
{
    if (!oDBWrapper)
        return;
    bool keep = false;
    if (!keepManual && oDBWrapper->oDBInfo->HasManualForeignKeys()) {
        const qint64 answer = modGlobals::Alert(
            modGlobals::AlertTypes::Caution, QStringLiteral("Save Manual Relationship?"),
            QStringLiteral("You are rescanning the database schema.  Do you want to save any manual relationships "
                           "you have created?"),
            QStringLiteral("Save Manual Relationships"), QStringLiteral("Discard"), QStringLiteral("Cancel"), window());
        if (answer == modGlobals::kAlertAlternate)
            return;
        keep = answer == modGlobals::kAlertAction;
    }
    oDBWrapper->LoadSchema(this, keep || keepManual);
    m_surface->LoadObjectList();
}

void DesignerCC::AddTableField(Dictionary& dict, const QString& references)
{
    const QStringList parts = references.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QStringList halves = part.trimmed().split(QLatin1Char('.'));
        if (halves.size() != 2)
            return;
        const QString& table = halves.at(0);
        const QString& field = halves.at(1);
        QStringList fields = dict.Lookup(table, QStringList()).toStringList();
        if (!fields.contains(field, Qt::CaseInsensitive))
            fields.append(field);
        dict.setValue(table, fields);
    }
}

Dictionary DesignerCC::BuildSchemaDict() const
{
    auto* s = schema();
    if (!s)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    Dictionary dict;
    for (const auto& band : m_surface->aroBands()) {
        if (!band->GroupBy().isEmpty())
            AddTableField(dict, band->GroupBy());
        if (!band->OrderBy().isEmpty())
            AddTableField(dict, band->OrderBy());
        for (const auto& it : band->Items())
            if (it && it->Class() == ItemClass::Field)
                AddTableField(dict, static_cast<const PrintField&>(*it).FieldName);
    }
    for (const auto& c : s->aroQueryConditions)
        AddTableField(dict, c->Field);
    if (const auto keys = s->ForeignKeys())
        for (const auto& k : *keys) {
            AddTableField(dict, k->Table + QLatin1Char('.') + k->Column);
            AddTableField(dict, k->ForeignTable + QLatin1Char('.') + k->ForeignColumn);
        }
    return dict;
}

// ---------------------------------------------------------------- undo and redo

void DesignerCC::restore(const ReportUndo& snapshot)
{
    BandList& bands = m_surface->aroBands();
    bands.clear();
    for (const auto& b : snapshot.Bands)
        bands.append(b->Clone());
    if (auto* s = schema()) {
        s->aroQueryConditions.clear();
        for (const auto& c : snapshot.QueryConditions)
            s->aroQueryConditions.append(c->Clone());
    }
    m_surface->SetNewPageSize(snapshot.PageWidth, snapshot.PageHeight, true);
    m_surface->SetMargins(snapshot.LeftMargin, snapshot.RightMargin, snapshot.TopMargin, snapshot.BottomMargin, true);
    m_surface->Invalidate();
}

void DesignerCC::pushBaseState()
{
    // Set first: the push refreshes the host's toolbar and mark.
    m_atSavedState = true;
    m_savedEntry.reset();
    const QScopedValueRollback moving(m_movingHistory, true);
    const ReportUndoPtr base = currentState();
    base->Action = kInitialState;
    m_surface->UndoAdd(base);
}

ReportUndoPtr DesignerCC::currentState() const
{
    ReportUndoPtr state = m_surface->UndoSetup();
    state->PrinterSetup = copyOf(mPrinterSetup);
    return state;
}

void DesignerCC::restoreState(const ReportUndoPtr& snapshot)
{
    if (!m_surface->RestoreSnapshot(snapshot))
        restore(*snapshot);
    // The snapshot brought the page back; the set-up only goes with it.
    mPrinterSetup = copyOf(snapshot->PrinterSetup);
    // The sheet is the program's: only the entries a style step changed go
    // back, as copies the sheet may edit in place.
    if (!snapshot->Styles.isEmpty()) {
        StyleDictionary& sheet = EnsureDictStyles();
        for (const ReportStyleEntry& e : snapshot->Styles) {
            sheet.Remove(e.Name);
            if (e.Style)
                sheet.setValue(e.Name, e.Style->Clone());
        }
    }
}

void DesignerCC::surfaceRecordedStep()
{
    const UndoList& undo = m_surface->aroUndo();
    // The surface knows no printer set-up; the step keeps the one the design
    // had (a new set-up is taken only after its step is recorded).
    if (!undo.isEmpty())
        undo.last()->PrinterSetup = copyOf(mPrinterSetup);
    // The pushed entry holds the design as it was before the command: when
    // that was the saved one, the entry now stands for it.
    if (m_atSavedState && !undo.isEmpty()) {
        m_savedEntry = undo.last();
        m_atSavedState = false;
    }
    // What the redo list holds was undone before this command; bringing it
    // back now would throw the command's change away.
    m_surface->aroRedo().clear();
    forgetDroppedSavedEntry();
}

void DesignerCC::forgetDroppedSavedEntry()
{
    if (m_savedEntry && !m_surface->aroUndo().contains(m_savedEntry) && !m_surface->aroRedo().contains(m_savedEntry))
        m_savedEntry.reset();
}

void DesignerCC::followSavedState(const ReportUndoPtr& leaving, const ReportUndoPtr& restoring)
{
    if (m_atSavedState) {
        m_savedEntry = leaving;
        m_atSavedState = false;
    } else if (m_savedEntry == restoring) {
        m_savedEntry.reset();
        m_atSavedState = true;
    }
}

void DesignerCC::Undo()
{
    UndoList& stack = m_surface->aroUndo();
    // The oldest entry is the base the history starts from; there is a step
    // to undo only above it.
    if (stack.size() < 2)
        return;
    stepTo(stack.takeLast(), true);
}

void DesignerCC::Redo()
{
    UndoList& stack = m_surface->aroRedo();
    if (stack.isEmpty())
        return;
    stepTo(stack.takeLast(), false);
}

void DesignerCC::stepTo(const ReportUndoPtr& snapshot, bool undoing)
{
    const QScopedValueRollback moving(m_movingHistory, true);
    // The entry left behind on the other list: the design as it stands, under
    // the step's name; for a style step with the sheet's entries as they are.
    ReportUndoPtr current = currentState();
    current->Action = snapshot->Action;
    current->Styles = entriesOf(DictStyles(), namesOf(snapshot->Styles));
    // The mark follows before the push refreshes the host.
    followSavedState(current, snapshot);
    if (undoing)
        m_surface->RedoAdd(current);
    else
        m_surface->UndoAdd(current);
    forgetDroppedSavedEntry();
    restoreState(snapshot);
}

QString DesignerCC::UndoText(qint64 index) const
{
    const UndoList& stack = m_surface->aroUndo();
    if (index < 0 || index >= stack.size())
        throw platform::OutOfBoundsException(QStringLiteral("Undo index %1 is out of bounds.").arg(index));
    return stack.at(index)->Action;
}

QString DesignerCC::RedoText(qint64 index) const
{
    const UndoList& stack = m_surface->aroRedo();
    if (index < 0 || index >= stack.size())
        throw platform::OutOfBoundsException(QStringLiteral("Redo index %1 is out of bounds.").arg(index));
    return stack.at(index)->Action;
}

// ---------------------------------------------------------------- edit dialogs

void DesignerCC::EditBands()
{
    m_surface->ShowBandEditor();
}

void DesignerCC::EditConstants()
{
    if (!oDBWrapper) {
        platform::prompter().ErrorBox(mStrings::You_are_not_connected_to(), platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    const Dictionary constants = oDBWrapper->Constants();
    std::optional<Dictionary> result;
    if (ConstantsEditor) {
        result = ConstantsEditor(constants);
    } else {
        // The constants window: a new dictionary on OK; none on Cancel; the
        // same one when it was closed another way (nothing changed).
        OXB_PropertyListKit::winConstants editor(m_surface->Widget());
        const Dictionary edited = editor.Display(constants);
        if (!edited.isNil() && !edited.sameTable(constants))
            result = edited;
    }
    if (!result)
        return;
    oDBWrapper->setConstants(*result);
    changedOutsideUndo();
}

void DesignerCC::EditDataFilter()
{
    if (!oDBWrapper) {
        platform::prompter().ErrorBox(mStrings::You_are_not_connected_to(), platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    Conditions& current = oDBWrapper->oDBInfo->aroQueryConditions;
    std::optional<Conditions> result;
    if (FilterEditor) {
        result = FilterEditor(oDBWrapper, current, m_surface->ReportFields());
    } else {
        winDBFilter dialog;
        dialog.winParent = window();
        result = dialog.Display(oDBWrapper, current, m_surface->ReportFields());
    }
    if (!result)
        return;
    m_surface->UndoAdd(mStrings::Change_Data_Filter());
    oDBWrapper->oDBInfo->aroQueryConditions = *result;
}

void DesignerCC::EditRelations()
{
    if (!oDBWrapper) {
        platform::prompter().ErrorBox(mStrings::You_are_not_connected_to(), platform::MessageDialogSpec::Icon::Caution);
        return;
    }
    const QStringList tables = ExtractReportTables(m_surface->aroBands());
    bool changed = false;
    if (RelationsEditor) {
        changed = RelationsEditor(oDBWrapper, tables);
    } else {
        auto signature = [this] {
            QStringList keys;
            if (const auto list = oDBWrapper->ForeignKeys())
                for (const auto& k : *list)
                    keys << k->Table + QLatin1Char('.') + k->Column + QLatin1Char('>') + k->ForeignTable
                                + QLatin1Char('.') + k->ForeignColumn + (k->ManualEntry ? QLatin1Char('m') : QLatin1Char('d'));
            return keys;
        };
        const QStringList before = signature();
        winDBRelations dialog;
        dialog.winParent = window();
        dialog.Display(oDBWrapper, tables);
        changed = signature() != before;
    }
    if (changed)
        changedOutsideUndo();
}

void DesignerCC::changedOutsideUndo()
{
    m_changedOutsideUndo = true;
    // No step is recorded, so nothing else tells the host to refresh its mark.
    if (PerformUpdateToolbar)
        PerformUpdateToolbar();
}

Dictionary DesignerCC::RuntimeCache()
{
    Dictionary cache;
    cache.setValue(QStringLiteral("RuntimeCache"), true);
    cache.setValue(QStringLiteral("WhereConditions"), item(BuildWhereConditions()));
    return cache;
}

void DesignerCC::setRuntimeCache(const Dictionary& cache)
{
    if (cache.isNil())
        throw platform::NilObjectException(QStringLiteral("No run-time filter cache."));
    const QVariant marker = cache.Lookup(QStringLiteral("RuntimeCache"), false);
    if (!(marker.metaType().id() == QMetaType::Bool && marker.toBool()))
        return;
    const QVariant conditions = cache.Value(QStringLiteral("WhereConditions"));
    const JSONItem list = JSONItem::fromVariant(conditions);
    auto* s = schema();
    if (!s)
        throw platform::NilObjectException(QStringLiteral("The report has no data source."));
    s->aroQueryConditions.clear();
    LoadReportWhereConditions(item(list));
}

// ---------------------------------------------------------------- snapshots

namespace undo {

ReportUndoPtr TakeSnapshot(const IDesignSurface& surface)
{
    auto s = std::make_shared<ReportUndo>();
    const BandList& bands = surface.aroBands();
    s->Bands.reserve(bands.size());
    for (const auto& b : bands)
        s->Bands.append(b->Clone());
    if (auto* source = surface.DataSource(); source && source->oDBInfo) {
        s->QueryConditions.reserve(source->oDBInfo->aroQueryConditions.size());
        for (const auto& c : source->oDBInfo->aroQueryConditions)
            s->QueryConditions.append(c->Clone());
    }
    s->PageWidth = surface.GetWidth();
    s->PageHeight = surface.GetHeight();
    s->LeftMargin = surface.LeftMargin();
    s->RightMargin = surface.RightMargin();
    s->TopMargin = surface.TopMargin();
    s->BottomMargin = surface.BottomMargin();
    return s;
}

void Push(UndoList& list, const ReportUndoPtr& snapshot)
{
    while (list.size() >= IDesignSurface::kUndoLimit)
        list.removeFirst();
    list.append(snapshot);
}

} // namespace undo

} // namespace OXB_PrintKit
