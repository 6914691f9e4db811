#pragma once
#include "report/data/DBWrapper.h"
#include "report/design/PrintField.h"
#include "report/designer/panel/IDesignSurface.h"

#include <QHash>
#include <QPair>

namespace paneltest {

using namespace OXB_PrintKit;

// A design surface without a canvas: plain lists and counters, the standard
// snapshot rules.
class FakeSurface : public IDesignSurface {
public:
    BandList bands;
    UndoList undo, redo;
    QString name, path;
    OXB_DatabaseKit::DBWrapper* source = nullptr;
    double width = 612, height = 792, left = 36, right = 36, top = 72, bottom = 36;
    bool boundaries = true, invisible = true;
    int undoChanged = 0, objectLists = 0, bandEditors = 0, refreshes = 0;

    // Names are indexed while the bands and their item counts stay the same
    // (the fake's items are not renamed behind its back).
    bool IsUniqueName(const PrintItem* item, const QString& n) const override
    {
        qsizetype key = bands.size();
        for (const auto& b : bands)
            key = key * 31 + b->Items().size();
        if (key != m_indexKey || m_indexBands != bands.size()) {
            m_names.clear();
            for (const auto& b : bands)
                for (const auto& i : b->Items())
                    if (!i->UID().isEmpty()) {
                        auto& entry = m_names[i->UID().toCaseFolded()];
                        entry.first = i.get();
                        ++entry.second;
                    }
            m_indexKey = key;
            m_indexBands = bands.size();
        }
        const auto it = m_names.constFind(n.toCaseFolded());
        if (it == m_names.cend())
            return true;
        return it->second == 1 && it->first == item;
    }
    bool ShowBoundaries() const override { return boundaries; }
    bool ShowInvisibleItems() const override { return invisible; }
    double LeftMargin() const override { return left; }
    double RightMargin() const override { return right; }
    double GetWidth() const override { return width; }

    BandList& aroBands() override { return bands; }
    const BandList& aroBands() const override { return bands; }
    QString ReportName() const override { return name; }
    void setReportName(const QString& n) override { name = n; }
    QString ReportPath() const override { return path; }
    void setReportPath(const QString& p) override { path = p; }
    OXB_DatabaseKit::DBWrapper* DataSource() const override { return source; }
    void setDataSource(OXB_DatabaseKit::DBWrapper* s) override { source = s; }

    double GetHeight() const override { return height; }
    double TopMargin() const override { return top; }
    double BottomMargin() const override { return bottom; }
    void Reset(double w, double h, double l, double r, double t, double b) override
    {
        width = w, height = h, left = l, right = r, top = t, bottom = b;
    }
    void SetNewPageSize(double w, double h, bool skipUndo) override
    {
        if (!skipUndo)
            UndoAdd(QStringLiteral("Page Size"));
        width = w, height = h;
        for (const auto& b : bands)
            b->setWidth(w);
    }
    void SetMargins(double l, double r, double t, double b, bool skipUndo) override
    {
        if (!skipUndo)
            UndoAdd(QStringLiteral("Margins"));
        left = l, right = r, top = t, bottom = b;
    }
    void setShowBoundaries(bool on) override { boundaries = on; }
    void setShowInvisibleItems(bool on) override { invisible = on; }

    UndoList& aroUndo() override { return undo; }
    UndoList& aroRedo() override { return redo; }
    ReportUndoPtr UndoSetup() const override { return undo::TakeSnapshot(*this); }
    void UndoAdd(const ReportUndoPtr& s) override
    {
        undo::Push(undo, s);
        notify();
    }
    void UndoAdd(const QString& action) override
    {
        auto s = UndoSetup();
        s->Action = action;
        UndoAdd(s);
    }
    void RedoAdd(const ReportUndoPtr& s) override
    {
        undo::Push(redo, s);
        notify();
    }

    void Invalidate() override {}
    void LoadObjectList() override { ++objectLists; }
    void RefreshDesignerObjects() override { ++refreshes; }
    void PListChanged() override {}
    QStringList ReportFields() const override
    {
        QStringList out;
        for (const auto& b : bands)
            for (const auto& i : b->Items())
                if (i->Class() == ItemClass::Field)
                    out.append(static_cast<const PrintField&>(*i).FieldName);
        out.removeDuplicates();
        return out;
    }
    void ShowBandEditor() override { ++bandEditors; }
    void AddHTMLLinks() override {}
    void UpdateStyles(const QStringList&) override {}
    QWidget* Widget() override { return nullptr; }

    // A recorded command that changes the margins.
    void changeMargins(double l)
    {
        SetMargins(l, right, top, bottom, false);
    }

private:
    mutable QHash<QString, QPair<const PrintItem*, int>> m_names;
    mutable qsizetype m_indexKey = -1;
    mutable qsizetype m_indexBands = -1;

    void notify()
    {
        ++undoChanged;
        if (UndoChanged)
            UndoChanged();
    }
};

} // namespace paneltest
