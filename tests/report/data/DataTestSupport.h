#pragma once
#include "platform/Prompter.h"
#include "platform/db/SQLiteDatabase.h"
#include "report/data/DBWrapper.h"
#include "report/data/ReportBand.h"
#include "BandRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace testdata {

// Answers every box at once and keeps what was shown.
class RecordingPrompter : public platform::Prompter {
public:
    void MessageBox(const QString& text) override { boxes << text; }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        dialogs << spec.message + QStringLiteral(" | ") + spec.explanation;
        return platform::DialogButton::Action;
    }
    QStringList boxes;
    QStringList dialogs;
};

class PrompterScope {
public:
    PrompterScope() { m_old = platform::setPrompter(&prompter); }
    ~PrompterScope() { platform::setPrompter(m_old); }
    RecordingPrompter prompter;

private:
    platform::Prompter* m_old = nullptr;
};

using testsupport::makeDatabase;

inline QByteArray fileChecksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An "sqlite" wrapper on the file, with its schema loaded.
inline std::unique_ptr<OXB_DatabaseKit::DBWrapper> openWrapper(const QString& path)
{
    auto w = std::make_unique<OXB_DatabaseKit::DBWrapper>(QStringLiteral("sqlite"));
    w->setSQLiteDatabaseFile(path);
    EXPECT_TRUE(w->Connect()) << w->ErrorMessage().toStdString();
    w->LoadSchema(nullptr, false);
    return w;
}

inline OXB_PrintKit::PrintBandPtr band(const QString& type, const QStringList& fields, const QString& orderBy = QString(),
                                       const QString& groupBy = QString(), qint64 limit = 0)
{
    auto b = std::make_shared<datatest::BandRecord>();
    b->bandType = type;
    b->fields = fields;
    b->orderBy = orderBy;
    b->groupBy = groupBy;
    b->limit = limit;
    return b;
}

// The worked example's database: Orders and Customers with a key from
// Orders.CustomerId to Customers.Id.
inline QStringList ordersSchema()
{
    return {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT, Region TEXT)"),
        QStringLiteral("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustomerId INTEGER REFERENCES Customers(Id), "
                       "Date TEXT, Amount DOUBLE, Status TEXT)"),
        QStringLiteral("INSERT INTO Customers VALUES (1, 'Ann', 'North'), (2, 'Bob', 'South'), (3, 'Cid', 'North')"),
        QStringLiteral("INSERT INTO Orders VALUES (1, 1, '2024-01-01', 10.5, 'open'), (2, 1, '2024-01-03', 20, 'open'), "
                       "(3, 2, '2024-01-02', 7, 'closed'), (4, 3, '2024-01-05', 3, 'open'), (5, 2, '2024-01-04', 1, 'open')"),
    };
}

} // namespace testdata
