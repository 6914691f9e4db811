#pragma once
#include "platform/Dictionary.h"
#include "platform/db/SQLiteDatabase.h"
#include "platform/json/JSONItem.h"
#include "report/data/DBWrapper.h"
#include "report/design/DictStyles.h"
#include "report/design/PrintBand.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/pages/GroupItem.h"
#include "report/pages/Page.h"
#include "report/pages/TextItem.h"
#include "report/run/GroupItemPF.h"
#include "report/run/IRunHost.h"
#include "report/run/ReportZRP.h"
#include "report/run/SQLiteRecordSetZRP.h"

#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace runtest {

using OXB_PrintKit::BandPtr;
using OXB_PrintKit::PrintField;
using OXB_PrintKit::PrintText;

using testsupport::makeDatabase;

// The tables of time.db.
inline QStringList timeSchema()
{
    return {QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, "
                           "activityId INTEGER, entry TEXT, tag INTEGER, meta TEXT, "
                           "CONSTRAINT un_dateTime_2 UNIQUE (dateTime))"),
            QStringLiteral("CREATE TABLE activities (id INTEGER PRIMARY KEY, name TEXT, publish INTEGER, "
                           "mappings TEXT, tag INTEGER, meta TEXT)")};
}

inline std::shared_ptr<OXB_DatabaseKit::DBWrapper> openWrapper(const QString& path)
{
    auto w = std::make_shared<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    w->setSQLiteDatabaseFile(path);
    EXPECT_TRUE(w->Connect()) << w->ErrorMessage().toStdString();
    w->LoadSchema(nullptr, false);
    return w;
}

// Collects the updates of a run; may be told to stop.
class Host : public ReportRun::IRunHost {
public:
    void UpdateUI(const platform::Dictionary& update) override
    {
        QMutexLocker lock(&m_lock);
        updates << qMakePair(update.Key(0).toString(), update.ValueAt(0).toString());
        if (onUpdate)
            onUpdate();
    }
    bool StopRequested() const override { return stop.load(); }
    QList<QPair<QString, QString>> all() const
    {
        QMutexLocker lock(&m_lock);
        return updates;
    }
    QStringList of(const QString& key) const
    {
        QStringList out;
        for (const auto& u : all())
            if (u.first == key)
                out << u.second;
        return out;
    }
    std::atomic_bool stop{false};
    std::function<void()> onUpdate;

private:
    mutable QMutex m_lock;
    QList<QPair<QString, QString>> updates;
};

// Design items made in tests take their look from the style sheet.
inline void ensureStyles()
{
    OXB_PrintKit::EnsureDictStyles();
}

// Builds report definitions from design bands.
class ReportBuilder {
public:
    ReportBuilder() { ensureStyles(); }
    BandPtr band(const QString& type, qint64 index, double top, double height, const QString& groupBy = QString())
    {
        BandPtr b = OXB_PrintKit::PrintBand::Create();
        b->setBandType(type);
        b->Index = index;
        b->setTop(top);
        b->setHeight(height);
        b->setGroupBy(groupBy);
        b->setFillColor(QColor(255, 255, 255));
        b->setVisible(true);
        bands << b;
        return b;
    }
    static std::shared_ptr<PrintField> field(const BandPtr& band, const QString& name, double left, double top,
                                             const QString& aggregate = QString(), const QString& format = QString())
    {
        auto f = std::make_shared<PrintField>(nullptr);
        f->FieldName = name;
        f->Aggregate = aggregate;
        f->UpdateFieldName();
        f->Format = format;
        f->setLeft(left);
        f->setTop(top);
        f->setWidth(100);
        f->setHeight(14);
        f->setUID(QStringLiteral("f%1").arg(++uid()));
        f->VorlenStyle = QStringLiteral("DefaultStyle");
        band->AppendItem(f);
        return f;
    }
    static std::shared_ptr<PrintText> text(const BandPtr& band, const QString& data, double left, double top,
                                           double width = 200)
    {
        auto t = std::make_shared<PrintText>(nullptr);
        t->Data = data;
        t->setLeft(left);
        t->setTop(top);
        t->setWidth(width);
        t->setHeight(14);
        t->setUID(QStringLiteral("t%1").arg(++uid()));
        t->VorlenStyle = QStringLiteral("DefaultStyle");
        band->AppendItem(t);
        return t;
    }
    platform::JSONItem build(double width = 612, double height = 792, double margin = 36) const
    {
        platform::JSONItem report;
        report.setValue(QStringLiteral("FileVersion"), qint64(2));
        platform::JSONItem layout;
        layout.setValue(QStringLiteral("PageWidth"), width);
        layout.setValue(QStringLiteral("PageHeight"), height);
        layout.setValue(QStringLiteral("PageLeftMargin"), margin);
        layout.setValue(QStringLiteral("PageRightMargin"), margin);
        layout.setValue(QStringLiteral("PageTopMargin"), margin);
        layout.setValue(QStringLiteral("PageBottomMargin"), margin);
        report.setValue(QStringLiteral("PageLayout"), layout.toVariant());
        platform::JSONItem styles = platform::JSONItem::newArray();
        platform::JSONItem style;
        style.setValue(QStringLiteral("Name"), QStringLiteral("DefaultStyle"));
        style.setValue(QStringLiteral("TextFont"), QStringLiteral("Liberation Sans"));
        style.setValue(QStringLiteral("TextSize"), QStringLiteral("10"));
        styles.Append(style.toVariant());
        for (const platform::JSONItem& extra : extraStyles)
            styles.Append(extra.toVariant());
        report.setValue(QStringLiteral("Styles"), styles.toVariant());
        platform::JSONItem list = platform::JSONItem::newArray();
        for (const BandPtr& b : bands)
            list.Append(b->SerializeJSON().toVariant());
        report.setValue(QStringLiteral("Bands"), list.toVariant());
        return report;
    }
    QList<BandPtr> bands;
    QList<platform::JSONItem> extraStyles;

private:
    static int& uid()
    {
        static int n = 0;
        return n;
    }
};

inline QList<std::shared_ptr<GroupItemPF>> instancesOn(const ZRP_Vorlen::PagePtr& page)
{
    QList<std::shared_ptr<GroupItemPF>> out;
    for (const ZRP_Vorlen::ItemPtr& item : page->Items())
        if (auto g = std::dynamic_pointer_cast<GroupItemPF>(item))
            out << g;
    return out;
}

// The texts of an instance's text items, in item order.
inline QStringList textsOf(const GroupItemPF& row)
{
    QStringList out;
    for (const ZRP_Vorlen::ItemPtr& item : row.Items())
        if (auto* t = dynamic_cast<ZRP_Vorlen::TextItem*>(item.get()))
            out << t->Text();
    return out;
}

// Rows held in memory behind the record-set interface.
class MemoryRows : public platform::db::RecordSetInterface {
public:
    MemoryRows(QStringList names, QVector<QVector<QVariant>> rows) : m_names(std::move(names)), m_rows(std::move(rows)) {}
    bool BOF() const override { return m_pos == 0; }
    void Close() override {}
    int ColumnType(quint32) const override { return 0; }
    void DeleteRecord() override {}
    void Edit() override {}
    bool EOF_() const override { return m_pos >= m_rows.size(); }
    platform::db::DatabaseFieldPtr Field(const QString& name) override
    {
        for (int i = m_names.size() - 1; i >= 0; --i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return IdxField(static_cast<quint32>(i));
        return nullptr;
    }
    quint32 FieldCount() override { return static_cast<quint32>(m_names.size()); }
    platform::db::DatabaseFieldPtr IdxField(quint32 i) override
    {
        return std::make_shared<ReportRun::ValueField>(m_names[i], m_rows[m_pos][i]);
    }
    void MoveFirst() override { m_pos = 0; }
    void MoveLast() override { m_pos = m_rows.size() - 1; }
    void MoveNext() override { ++m_pos; }
    void MovePrevious() override { --m_pos; }
    quint64 RecordCount() override { return static_cast<quint64>(m_rows.size()); }
    void Update() override {}

private:
    QStringList m_names;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_pos = 0;
};

} // namespace runtest
