#include "report/render/ZRP_VorlenViewer.h"

#include <cmath>

using namespace ZRP_Vorlen;

ZRP_VorlenViewer::ZRP_VorlenViewer(QWidget* parent)
    : ZRP_VorlenBaseViewer(parent)
{
}

QList<ZRP_VorlenBaseViewer::PageRef> ZRP_VorlenViewer::GetVisiblePages() const
{
    QList<PageRef> pages;
    if (!m_oDocument)
        return pages;
    if (m_iCurrentPage < 0 || m_iCurrentPage >= m_oDocument->PageCount())
        return pages;
    pages.append(m_oDocument->Page(m_iCurrentPage));
    return pages;
}

void ZRP_VorlenViewer::showCurrent()
{
    setVisiblePages(GetVisiblePages());
    Update();
}

void ZRP_VorlenViewer::setCurrentPage(qint64 index)
{
    if (index == m_iCurrentPage)
        return;
    m_iCurrentPage = index;
    showCurrent();
}

void ZRP_VorlenViewer::setDocument(DocumentPtr document)
{
    if (document == m_oDocument)
        return;
    m_oDocument = std::move(document);
    showCurrent();
}

void ZRP_VorlenViewer::GotoPage(qint64 index)
{
    if (!m_oDocument)
        return;
    if (index >= 0 && index <= m_oDocument->PageCount() - 1)
        setCurrentPage(index);
}

void ZRP_VorlenViewer::NextPage()
{
    if (m_oDocument && m_iCurrentPage < m_oDocument->PageCount() - 1)
        setCurrentPage(m_iCurrentPage + 1);
}

void ZRP_VorlenViewer::PreviousPage()
{
    if (m_oDocument && m_iCurrentPage > 0)
        setCurrentPage(m_iCurrentPage - 1);
}

void ZRP_VorlenViewer::SetScaleFitPage()
{
    if (!m_oDocument)
        throw platform::NilObjectException();
    const PagePtr page = m_oDocument->Page(m_iCurrentPage);
    const qint64 pw = qint64(page->Width() * 72);
    const qint64 ph = qint64(page->Height() * 72);
    if (pw <= 0 || ph <= 0)
        return;
    const qint64 cw = qint64(width()) * 72;
    const qint64 ch = qint64(height()) * 72;
    const double sx = double(cw) / double(pw) - 0.15;
    const double sy = double(ch) / double(ph) - 0.05;
    setScale(std::min(sx, sy));
}

void ZRP_VorlenViewer::SetScaleFitWidth()
{
    if (!m_oDocument)
        throw platform::NilObjectException();
    const PagePtr page = m_oDocument->Page(m_iCurrentPage);
    const qint64 pw = qint64(page->Width() * 72);
    if (pw <= 0)
        return;
    const qint64 cw = qint64(width()) * 72;
    setScale(double(cw) / double(pw) - 0.15);
}
