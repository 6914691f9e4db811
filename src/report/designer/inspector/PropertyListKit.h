#pragma once
#include "report/designer/inspector/InspectorRows.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace OXB_DatabaseKit {
class DBWrapper;
}
namespace OXB_PrintKit {
class PrintBand;
class PrintBarcode;
class PrintConstant;
class PrintField;
class PrintImage;
class PrintLine;
class PrintOval;
class PrintRect;
class PrintText;
}

// The row templates of the property inspector: the rows for the selected
// report objects, one row per property, grouped under section rows.
namespace OXB_PropertyListKit {

using DBWrapperPtr = std::shared_ptr<OXB_DatabaseKit::DBWrapper>;

// Shared state of the templates, kept for the whole run.
struct KitState {
    MenuPtr mnuFonts;                        // the installed fonts, made once
    platform::Dictionary dictPrintFieldTypes = platform::Dictionary::nil();
    DBWrapperPtr moDBWrapper;                // the last single selection's data source
    MenuPtr mnuSchema;                       // its tables and views with their fields
    MenuPtr mnuConstants;                    // the last constant item's constants menu
};
KitState& State();
// Back to the start of a run (tests).
void ResetState();

// The way in: the rows for the selected objects (bands included, in selection
// order), none for no object.
std::optional<RowList> GetTemplate(const OXB_PrintKit::PrintItemList& objects, const DBWrapperPtr& source);
RowList GetTemplateSingle(const OXB_PrintKit::PrintItemPtr& object, const DBWrapperPtr& source);
RowList GetTemplateMultiple(const OXB_PrintKit::PrintItemList& objects, const DBWrapperPtr& source);
// The number of kinds among distinct class names: bands are not counted, the
// three text classes count as one.
qint64 CountTypes(const QStringList& fullClassNames);

// Position rows.
RowList TemplateGlobals(const OXB_PrintKit::PrintItem& object);
RowList TemplateGlobalsMultiple(const OXB_PrintKit::PrintItem& representative, bool anyLine, bool anyLocked);

// The builders per kind.
RowList PrintText(const OXB_PrintKit::PrintText& item);
RowList PrintConstant(const OXB_PrintKit::PrintConstant& item);
RowList PrintTextMultiple(const OXB_PrintKit::PrintText& item);
RowList PrintField(const OXB_PrintKit::PrintField& item);
RowList PrintBand(const OXB_PrintKit::PrintBand& band);
RowList PrintImage(const OXB_PrintKit::PrintImage& item);
RowList PrintImageMultiple(const OXB_PrintKit::PrintImage& item);
RowList PrintLine(const OXB_PrintKit::PrintLine& item);
RowList PrintLineMultiple(const OXB_PrintKit::PrintLine& item);
RowList PrintOval(const OXB_PrintKit::PrintOval& item);
RowList PrintRect(const OXB_PrintKit::PrintRect& item);
RowList PrintBarcode(const OXB_PrintKit::PrintBarcode& item);
RowList PrintBarcodeMultiple(const OXB_PrintKit::PrintBarcode& item);

// Lookups the builders share.
void BuildFieldTypesDictionary();
MenuPtr BuildSchemaMenu();
MenuPtr GetImageNames();
MenuPtr BuildFontMenu();

} // namespace OXB_PropertyListKit
