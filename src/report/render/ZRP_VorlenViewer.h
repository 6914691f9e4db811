#pragma once
#include "report/render/ZRP_VorlenBaseViewer.h"

// The page viewer of the report preview: one document, one current page,
// paging and the two fit zooms.
class ZRP_VorlenViewer : public ZRP_VorlenBaseViewer {
    Q_OBJECT
public:
    explicit ZRP_VorlenViewer(QWidget* parent = nullptr);

    // Any index is stored, also one outside the document (then no page shows).
    qint64 CurrentPage() const { return m_iCurrentPage; }
    void setCurrentPage(qint64 index);
    ZRP_Vorlen::DocumentPtr Document() const { return m_oDocument; }
    void setDocument(ZRP_Vorlen::DocumentPtr document);

    void GotoPage(qint64 index);
    void NextPage();
    void PreviousPage();
    // Throw NilObjectException without a document and OutOfBoundsException
    // when the current page is outside it; a page without size leaves the
    // zoom as it is.
    void SetScaleFitPage();
    void SetScaleFitWidth();

private:
    QList<PageRef> GetVisiblePages() const;
    void showCurrent();

    qint64 m_iCurrentPage = 0;
    ZRP_Vorlen::DocumentPtr m_oDocument;
};
