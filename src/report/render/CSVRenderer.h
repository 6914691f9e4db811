#pragma once
#include "report/pages/Render.h"
#include "report/render/ZRP_CSVDocument.h"

#include <functional>
#include <memory>
#include <optional>

// The CSV back end: one line per output band placed on the pages (page and
// report headers and footers left out), holding the texts of the band's text
// items in their order. Only the document walk makes a file; the view is not
// read.
class CSVRenderer : public ZRP_Vorlen::IRenderer {
public:
    // The band kind of an output band instance, or nothing for a plain group.
    // The default reads the group's "GroupType" property through its name
    // lookup, which the report run's band instances answer.
    using GroupKindFunction = std::function<std::optional<QString>(const ZRP_Vorlen::GroupItem&)>;
    static std::optional<QString> DefaultGroupKind(const ZRP_Vorlen::GroupItem& group);

    explicit CSVRenderer(const QString& file, GroupKindFunction groupKind = DefaultGroupKind);

    void Barcode(const ZRP_Vorlen::BarcodeItem&, const ZRP_Vorlen::View&) override {}
    void BeginDocument(const ZRP_Vorlen::Document& document, const ZRP_Vorlen::View& view) override;
    void BeginGroup(const ZRP_Vorlen::GroupItem& group, const ZRP_Vorlen::View& view) override;
    void BeginPage(const ZRP_Vorlen::IPage&, const ZRP_Vorlen::View&) override {}
    // Writes the table, replacing the file; IOException when it cannot.
    void EndDocument(const ZRP_Vorlen::Document& document, const ZRP_Vorlen::View& view) override;
    void EndGroup(const ZRP_Vorlen::GroupItem& group, const ZRP_Vorlen::View& view) override;
    void EndPage(const ZRP_Vorlen::IPage&, const ZRP_Vorlen::View&) override {}
    void Image(const ZRP_Vorlen::ImageItem&, const ZRP_Vorlen::View&) override {}
    void Line(const ZRP_Vorlen::LineItem&, const ZRP_Vorlen::View&) override {}
    void Oval(const ZRP_Vorlen::OvalItem&, const ZRP_Vorlen::View&) override {}
    void PlainText(const ZRP_Vorlen::TextItem& item, const ZRP_Vorlen::View& view) override;
    void Rect(const ZRP_Vorlen::RectItem&, const ZRP_Vorlen::View&) override {}
    void RoundRect(const ZRP_Vorlen::RoundRectItem&, const ZRP_Vorlen::View&) override {}

    qint64 iCurrentColumn = 0;
    qint64 iCurrentRow = 0;
    std::unique_ptr<ZRP_CSVDocument> oCSVDocument;

private:
    QString f;
    GroupKindFunction m_groupKind;
    QString sCurrentGroupType;
};
