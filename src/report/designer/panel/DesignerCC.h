#pragma once
#include "platform/Dictionary.h"
#include "platform/PrinterSetup.h"
#include "platform/json/JSONItem.h"
#include "report/data/DBWrapper.h"
#include "report/designer/panel/IDesignSurface.h"

#include <QPair>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QSplitter;
class winDBConnection;

namespace OXB_PrintKit {

class StyleDictionary;

// The report designer panel: it holds the design surface, the report's data
// source and printer set-up, builds, saves and opens report definition files,
// and keeps the undo history through the surface. Events are plain callbacks;
// one that is not set is not raised, and one with a result then answers its
// default (False, or no file).
class DesignerCC : public QWidget, public OXB_DatabaseKit::ISchemaDesigner {
public:
    using DBWrapperPtr = std::shared_ptr<OXB_DatabaseKit::DBWrapper>;
    using Conditions = QVector<OXB_DatabaseKit::QueryConditionPtr>;

    // Report files larger than this, or nesting deeper, are refused on open.
    static constexpr qint64 kMaxReportFileBytes = 64ll * 1024 * 1024;
    static constexpr int kMaxReportNesting = 64;

    // The surface is not owned; it must outlive the panel.
    explicit DesignerCC(IDesignSurface* surface, QWidget* parent = nullptr);
    ~DesignerCC() override;

    // ---- events
    std::function<QString(const QString& suggestedName)> AskSaveFileName; // empty: none
    std::function<void(const QString& band, qint64 x, qint64 y)> BandCoordinates;
    std::function<bool(const QString& table, const QString& field)> FieldAddCheck;
    std::function<void(const QString& message)> LoadStatusUpdate;
    std::function<void(qint64 x, qint64 y)> MouseCoordinates;
    std::function<void()> PerformUpdateToolbar;
    std::function<bool(const QString& name)> TableViewAddCheck;
    std::function<void(const QString& title)> TitleChange;
    std::function<void()> UndoChanged;
    std::function<void(const QRect& bounds)> WindowSuggestion;

    // ---- editor seams (defaults open the program's dialogs)
    std::function<std::optional<platform::Dictionary>(const platform::Dictionary& constants)> ConstantsEditor;
    std::function<std::optional<Conditions>(const DBWrapperPtr& db, Conditions& conditions,
                                            const QStringList& fields)>
        FilterEditor;
    // Answers whether the relations were changed (OK).
    std::function<bool(const DBWrapperPtr& db, const QStringList& tables)> RelationsEditor;
    std::function<DBWrapperPtr(const QString& connectionString)> ConnectionDialog;

    // The surface's notifications, passed on (the canvas host calls these).
    void Scroller_MouseCoordinates(qint64 x, qint64 y);
    void Scroller_BandCoordinates(const QString& band, qint64 x, qint64 y);
    void Scroller_PerformUpdateToolbar();
    void PList_PropertyChanged(const QString& name);

    // ---- controls: the canvas host (the surface's widget) at the left, the
    // splitter, and the property inspector at the right. The inspector is
    // given by whoever made it and is not owned by the panel.
    static constexpr int kHostWidth = 620;      // the canvas host's design width, the least a drag leaves it
    static constexpr int kInspectorWidth = 228; // the inspector's design width, the least a drag leaves it
    void setPList(QWidget* inspector);
    QWidget* PList() const { return m_plist; }
    QSplitter* imSplitter1() const { return m_splitter; }

    // ---- properties
    DBWrapperPtr oDBWrapper;
    platform::PrinterSetupPtr PrinterSetup() const { return mPrinterSetup; }
    // Resizes the page from the new set-up (or to the default page for none).
    void setPrinterSetup(const platform::PrinterSetupPtr& setup);
    // The set-up a confirmed page set-up dialog chose; shown is the one the
    // dialog opened with (the default set-up for a report without one). A
    // page of another size goes through setPrinterSetup (the "Page Size"
    // step, items moved to fit); a page the design already has is left alone:
    // the set-up is taken without a step, and marks the report when what a
    // save writes of it differs from what was shown. An OK that changed
    // nothing marks nothing.
    void ConfirmPrinterSetup(const platform::PrinterSetupPtr& setup, const platform::PrinterSetup& shown);

    IDesignSurface* GetDesigner() const { return m_surface; }
    BandList& Bands() { return m_surface->aroBands(); }
    QString ReportName() const { return m_surface->ReportName(); }
    void AddHTMLLinks() { m_surface->AddHTMLLinks(); }
    // The report's SELECT statement, built anew from the bands.
    QString UpdateSQL() const;
    // See DesignCanvas::UpdateStyles.
    void UpdateStyles(const QStringList& names = {});
    // The style editor changed the sheet's entries of these names; before
    // holds the sheet as it was (copies), renamed the styles renames holds
    // (old name, new name, in the order saved). Records the "Styles" step,
    // which puts those entries back with the items; the items of a renamed
    // style then name it by its new name, and the items of those styles take
    // them as they are now.
    void StylesEdited(const QStringList& names, const StyleDictionary& before,
                      const QVector<QPair<QString, QString>>& renames = {});
    bool ShowBoundaries() const { return m_surface->ShowBoundaries(); }
    void setShowBoundaries(bool on) { m_surface->setShowBoundaries(on); }
    bool ShowInvisibleItems() const { return m_surface->ShowInvisibleItems(); }
    void setShowInvisibleItems(bool on) { m_surface->setShowInvisibleItems(on); }

    // ---- schema questions of the data source
    bool FieldAddIsOkay(const QString& table, const QString& field) override;
    bool TableViewAddIsOkay(const QString& name) override;
    void UpdateLoadStatus(const QString& text) override;

    // Runs Init once the surface can measure text.
    void Open();

    // ---- the report definition
    platform::JSONItem BuildReportJSON();
    // Window bounds written into "Window" (the host's window when none set).
    std::function<QRect()> WindowBounds;

    // ---- saving; True when the file was written
    bool SaveReport();
    bool SaveReportAs();
    QString SaveReportText();

    // ---- opening
    bool OpenReport(const QString& file);
    bool OpenReportText(const QString& text);

    // ---- data source and schema
    void NewConnection(const DBWrapperPtr& source);
    void NewConnection(const QString& connectionString);
    void RescanSchema(bool keepManual);

    // ---- undo and redo. Undo does nothing while only the base entry (the
    // loaded or saved design, or the oldest step the list keeps) is left; a
    // command that records a step empties the redo list.
    void Undo();
    void Redo();
    qint64 UndoCount() const { return m_surface->aroUndo().size() - 1; }
    qint64 RedoCount() const { return m_surface->aroRedo().size() - 1; }
    QString UndoText(qint64 index) const;
    QString RedoText(qint64 index) const;

    // True while the report holds edits that no save has written: the design
    // is not the one last loaded or saved (however far the history reaches),
    // or something outside the undo history changed (constants, relations,
    // a printer set-up that recorded no step).
    bool IsChanged() const { return !m_atSavedState || m_changedOutsideUndo; }
    void MarkChanged() { m_changedOutsideUndo = true; }

    // ---- edit dialogs and the run-time filter cache
    void EditBands();
    void EditConstants();
    void EditDataFilter();
    void EditRelations();
    platform::Dictionary RuntimeCache();
    void setRuntimeCache(const platform::Dictionary& cache);

    // ---- internals exposed for the report file's tests
    void Init();
    void Reset();
    // Sizes the page for that set-up (the default page for none).
    void ResizePage(const platform::PrinterSetupPtr& setup);
    // The page, in points, that ResizePage gives a set-up; none when the
    // set-up has no usable page.
    static std::optional<QSizeF> PageOf(const platform::PrinterSetup& setup);
    void LoadReport(const platform::JSONItem& report, const nlohmann::ordered_json& raw);
    void LoadReportBands(const QVariant& bands, const platform::Dictionary& details);
    void LoadReportWhereConditions(const QVariant& conditions);
    // Asks before it drops extra report-header bands; True when it changed
    // the definition.
    bool ReportHeaderFix(platform::JSONItem& report);
    platform::Dictionary BuildSchemaDict() const;
    static void AddTableField(platform::Dictionary& dict, const QString& references);
    void UpdateWindowTitle(const QString& text);

    // Checks a report file's text before it is parsed: size and nesting.
    // Empty when it may be parsed, else the reason.
    static QString CheckReportText(const QByteArray& utf8);

private:
    platform::JSONItem BuildReportLayout() const;
    platform::JSONItem BuildReportWindow() const;
    platform::JSONItem BuildReportConnection() const;
    platform::JSONItem BuildReportStyles() const;
    platform::JSONItem BuildReportBands() const;
    platform::JSONItem BuildWhereConditions() const;
    platform::JSONItem BuildReportPrinterSetup() const;
    void LoadReportPrinterSetup(const QVariant& setup);
    void LoadReportLayout(const QVariant& layout);
    void LoadReportWindow(const QVariant& window);
    void LoadReportStyles(const QVariant& styles);
    void ConnectSQLite(const QString& file);
    void restore(const ReportUndo& snapshot);
    // The design as it stands, printer set-up included, Action empty.
    ReportUndoPtr currentState() const;
    // Puts a step's design back, its printer set-up and style entries included.
    void restoreState(const ReportUndoPtr& snapshot);
    // Undo (undoing) or Redo of the step taken off its list: the design as
    // it stands goes onto the other list and the step's design comes back.
    void stepTo(const ReportUndoPtr& snapshot, bool undoing);
    // Records the design as it now stands as the history's base, the state
    // last loaded or saved.
    void pushBaseState();
    // A command recorded its step on the surface.
    void surfaceRecordedStep();
    // The saved state's entry went out of both lists: no step leads back.
    void forgetDroppedSavedEntry();
    // Undo or Redo replaces the current design (going into leaving) by the
    // entry restoring: the saved state's place moves with them.
    void followSavedState(const ReportUndoPtr& leaving, const ReportUndoPtr& restoring);
    // Constants or relations changed: no history, but the mark and the toolbar.
    void changedOutsideUndo();
    bool writeReport(const QString& path, bool compact);
    // Writes the report to file under that file's name and path; on failure
    // (false or an exception) the old name and path are back.
    bool writeReportTo(const QString& file, bool compact);
    void keepSplitterLimits();
    void afterSave();
    bool requireSource();
    void showInvalidFile(const QString& reason);
    void failedOpen();
    OXB_DatabaseKit::DBInfo* schema() const;

    IDesignSurface* m_surface;
    QSplitter* m_splitter = nullptr;
    QWidget* m_plist = nullptr;
    platform::PrinterSetupPtr mPrinterSetup;
    bool m_changedOutsideUndo = false;
    // Where the last loaded or saved design is: the current design itself, or
    // the history entry holding it (none when no step leads back to it).
    bool m_atSavedState = true;
    ReportUndoPtr m_savedEntry;
    // Set while the panel moves entries between the lists itself.
    bool m_movingHistory = false;
    QString m_openingFile; // the file OpenReport reads, for its messages
};

// A list section as written: elements, or {} when there are none.
platform::JSONItem ListOrEmptyObject(const platform::JSONItem& array);
// The elements of a list section: an array as it is, an empty object as no
// elements; TypeMismatchException for anything else.
platform::JSONItem ListSection(const QVariant& value);
// nlohmann JSON to the platform's item and back, through text.
platform::JSONItem ToItem(const nlohmann::ordered_json& json);
nlohmann::ordered_json ToJson(const platform::JSONItem& item);

} // namespace OXB_PrintKit
