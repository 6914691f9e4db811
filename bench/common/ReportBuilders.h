#pragma once
// Bands and items of the benchmarks' report definitions, built in code.
#include "report/design/PrintBand.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "platform/db/SQLiteDatabase.h"
#include "platform/json/JSONItem.h"

#include <QColor>
#include <QString>
#include <initializer_list>
#include <memory>

namespace benchreport {

// A time.db-shaped file at path with the given number of entries, one a
// minute, over 40 activities.
inline void makeTimeDatabase(const QString& path, int entries)
{
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    db->CreateDatabaseFile();
    db->SQLExecute(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, dateTime TEXT, duration NUMERIC, "
                                  "activityId INTEGER, entry TEXT, tag INTEGER, meta TEXT, "
                                  "CONSTRAINT un_dateTime_2 UNIQUE (dateTime))"));
    db->SQLExecute(QStringLiteral("CREATE TABLE activities (id INTEGER PRIMARY KEY, name TEXT, publish INTEGER, "
                                  "mappings TEXT, tag INTEGER, meta TEXT)"));
    db->SQLExecute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
                   + QString::number(entries)
                   + QStringLiteral(") INSERT INTO entries (dateTime, duration, activityId, entry) "
                                    "SELECT datetime(1700000000 + i * 60, 'unixepoch'), (i * 37) % 3600, i % 40, "
                                    "'Worked on item ' || i FROM n"));
    db->Close();
}

inline OXB_PrintKit::BandPtr band(const QString& type, qint64 index, double top, double height,
                                  const QString& groupBy = QString())
{
    OXB_PrintKit::BandPtr b = OXB_PrintKit::PrintBand::Create();
    b->setBandType(type);
    b->Index = index;
    b->setTop(top);
    b->setHeight(height);
    b->setGroupBy(groupBy);
    b->setVisible(true);
    b->setFillColor(QColor(255, 255, 255));
    return b;
}

inline void addField(const OXB_PrintKit::BandPtr& b, const QString& name, double left, double width,
                     const QString& aggregate = QString())
{
    auto f = std::make_shared<OXB_PrintKit::PrintField>(nullptr);
    f->FieldName = name;
    f->Aggregate = aggregate;
    f->UpdateFieldName();
    f->setLeft(left);
    f->setWidth(width);
    f->setHeight(12);
    f->setUID(name + aggregate + QString::number(left));
    f->VorlenStyle = QStringLiteral("DefaultStyle");
    b->AppendItem(f);
}

inline void addText(const OXB_PrintKit::BandPtr& b, const QString& text)
{
    auto t = std::make_shared<OXB_PrintKit::PrintText>(nullptr);
    t->Data = text;
    t->setWidth(300);
    t->setHeight(12);
    t->setUID(text);
    t->VorlenStyle = QStringLiteral("DefaultStyle");
    b->AppendItem(t);
}

// A report definition over the given bands: US Letter, margins 36 at the
// sides and 18 at the top and bottom, one style "DefaultStyle" in
// Liberation Sans 10.
inline platform::JSONItem letterReport(std::initializer_list<OXB_PrintKit::BandPtr> bands)
{
    platform::JSONItem list = platform::JSONItem::newArray();
    for (const auto& b : bands)
        list.Append(b->SerializeJSON().toVariant());
    platform::JSONItem report;
    report.setValue(QStringLiteral("FileVersion"), qint64(2));
    platform::JSONItem layout;
    layout.setValue(QStringLiteral("PageWidth"), 612);
    layout.setValue(QStringLiteral("PageHeight"), 792);
    layout.setValue(QStringLiteral("PageLeftMargin"), 36);
    layout.setValue(QStringLiteral("PageRightMargin"), 36);
    layout.setValue(QStringLiteral("PageTopMargin"), 18);
    layout.setValue(QStringLiteral("PageBottomMargin"), 18);
    report.setValue(QStringLiteral("PageLayout"), layout.toVariant());
    platform::JSONItem styles = platform::JSONItem::newArray();
    platform::JSONItem style;
    style.setValue(QStringLiteral("Name"), QStringLiteral("DefaultStyle"));
    style.setValue(QStringLiteral("TextFont"), QStringLiteral("Liberation Sans"));
    style.setValue(QStringLiteral("TextSize"), QStringLiteral("10"));
    styles.Append(style.toVariant());
    report.setValue(QStringLiteral("Styles"), styles.toVariant());
    report.setValue(QStringLiteral("Bands"), list.toVariant());
    return report;
}

} // namespace benchreport
