#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace OXB_DatabaseKit {
class DBInfo;
}

// The table graph of one schema model: a cell per table or view, linked both
// ways along every foreign key, and shortest chains of tables between two of
// them (every key weighs 1). Each schema model owns its own graph.
namespace OXB_PathKit {

class Cell;

// Cell to distance, in the order the cells were stored.
class Distances {
public:
    explicit Distances(const Cell* root);
    const Cell* Root = nullptr;
    qint64 GetDistance(const Cell* cell) const { return m_distance.value(cell, -1); }
    void SetDistance(const Cell* cell, qint64 distance);
    const QVector<const Cell*>& KeysToCells() const { return m_order; }
    // The chain from the goal back to the root, or nothing when the goal was
    // not reached.
    std::unique_ptr<Distances> PathTo(const Cell* goal) const;

private:
    QVector<const Cell*> m_order;
    QHash<const Cell*, qint64> m_distance;
};

class Cell {
public:
    explicit Cell(const QString& table) : Table(table) {}
    QString Table;
    // The neighbours in link order (keys as the foreign keys spell the names).
    QVector<const Cell*> GetLinks() const { return m_links; }
    void Link(const QString& name, const Cell* other);
    std::unique_ptr<Distances> ComputeDistances() const;

private:
    QVector<QString> m_linkKeys; // case-folded
    QVector<const Cell*> m_links;
};

class TableGraph {
public:
    // Rebuilds from the schema model's tables, views and foreign keys. A key
    // whose other end is missing is reported once per rebuild (a box on the
    // main thread, the debug log elsewhere).
    static std::shared_ptr<const TableGraph> Build(const OXB_DatabaseKit::DBInfo& schema);

    const Cell* Lookup(const QString& name) const;
    qsizetype CellCount() const { return m_cells.size(); }
    const QVector<std::shared_ptr<Cell>>& Cells() const { return m_cells; }

private:
    QVector<std::shared_ptr<Cell>> m_cells; // in the order of the schema's list
    QHash<QString, qsizetype> m_index;      // case-folded name -> position
};
using TableGraphPtr = std::shared_ptr<const TableGraph>;

// The table names of a shortest chain from one cell to another, the from-table
// first; empty when the to-table cannot be reached.
QStringList DijkstraPathTo(const Cell* from, const Cell* to);

} // namespace OXB_PathKit
