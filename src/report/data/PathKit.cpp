#include "report/data/PathKit.h"

#include "report/data/DBInfo.h"
#include "report/data/DataTexts.h"
#include "report/data/SchemaNotice.h"

namespace OXB_PathKit {

Distances::Distances(const Cell* root) : Root(root)
{
    SetDistance(root, 0);
}

void Distances::SetDistance(const Cell* cell, qint64 distance)
{
    if (!m_distance.contains(cell))
        m_order.append(cell);
    m_distance.insert(cell, distance);
}

std::unique_ptr<Distances> Distances::PathTo(const Cell* goal) const
{
    if (!m_distance.contains(goal))
        return nullptr;
    auto back = std::make_unique<Distances>(Root);
    back->SetDistance(goal, GetDistance(goal));
    const Cell* current = goal;
    while (current != Root) {
        const qint64 d = GetDistance(current);
        const Cell* next = nullptr;
        for (const Cell* n : current->GetLinks()) {
            const qint64 nd = GetDistance(n);
            if (nd >= 0 && nd < d) {
                next = n;
                break;
            }
        }
        if (!next)
            break; // cannot happen on a graph linked both ways
        back->SetDistance(next, GetDistance(next));
        current = next;
    }
    return back;
}

void Cell::Link(const QString& name, const Cell* other)
{
    const QString key = name.toCaseFolded();
    const qsizetype i = m_linkKeys.indexOf(key);
    if (i >= 0) {
        m_links[i] = other;
        return;
    }
    m_linkKeys.append(key);
    m_links.append(other);
}

std::unique_ptr<Distances> Cell::ComputeDistances() const
{
    auto d = std::make_unique<Distances>(this);
    QVector<const Cell*> level{this};
    while (!level.isEmpty()) {
        QVector<const Cell*> next;
        for (const Cell* c : std::as_const(level)) {
            const qint64 dc = d->GetDistance(c);
            for (const Cell* n : c->m_links) {
                if (d->GetDistance(n) == -1) {
                    d->SetDistance(n, dc + 1);
                    next.append(n);
                }
            }
        }
        level = next;
    }
    return d;
}

const Cell* TableGraph::Lookup(const QString& name) const
{
    const auto it = m_index.constFind(name.toCaseFolded());
    return it == m_index.constEnd() ? nullptr : m_cells[*it].get();
}

std::shared_ptr<const TableGraph> TableGraph::Build(const OXB_DatabaseKit::DBInfo& schema)
{
    auto g = std::make_shared<TableGraph>();
    for (const auto& tv : schema.ListTablesAndViews()) {
        const QString key = tv->Name.toCaseFolded();
        auto cell = std::make_shared<Cell>(tv->Name);
        const auto it = g->m_index.constFind(key);
        if (it != g->m_index.constEnd()) {
            g->m_cells[*it] = cell; // a later entry of the same name replaces the earlier one
        } else {
            g->m_index.insert(key, g->m_cells.size());
            g->m_cells.append(cell);
        }
    }
    if (g->m_cells.isEmpty())
        return g;
    const auto& keys = *schema.ForeignKeys();
    for (const auto& cell : std::as_const(g->m_cells)) {
        for (const auto& k : keys) {
            QString other;
            if (k->Table.compare(cell->Table, Qt::CaseInsensitive) == 0)
                other = k->ForeignTable;
            else if (k->ForeignTable.compare(cell->Table, Qt::CaseInsensitive) == 0)
                other = k->Table;
            else
                continue;
            if (const Cell* o = g->Lookup(other)) {
                cell->Link(other, o);
            } else {
                OXB_DatabaseKit::SchemaNotice(OXB_DatabaseKit::texts::This_report_uses_a_table() + QLatin1Char(' ') + other
                                              + QLatin1Char('\n') + OXB_DatabaseKit::texts::which_is_not_present_in());
            }
        }
    }
    return g;
}

QStringList DijkstraPathTo(const Cell* from, const Cell* to)
{
    QStringList names;
    if (!from || !to)
        return names;
    const std::unique_ptr<Distances> d = from->ComputeDistances();
    const std::unique_ptr<Distances> back = d->PathTo(to);
    if (!back)
        return names;
    names << from->Table;
    const auto& cells = back->KeysToCells();
    for (qsizetype i = cells.size() - 1; i >= 1; --i)
        names << cells[i]->Table;
    return names;
}

} // namespace OXB_PathKit
