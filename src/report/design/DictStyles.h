#pragma once
#include "report/design/PrintStyle.h"
#include "report/design/StyleDictionary.h"
#include "report/design/StyledItems.h"

// The designer's one style sheet: a process-wide style dictionary, used on the
// main thread only (no lock). Anything that reads styles from another thread
// or for a report run takes a Snapshot() on the main thread and reads that.
namespace OXB_PrintKit {

// The style sheet, or null while it has not been made.
StyleDictionary* DictStyles();
// The style sheet, made empty when it has not been made.
StyleDictionary& EnsureDictStyles();
// Drops the style sheet (it is absent again); for tests.
void ResetDictStyles();

// The path of the style sheet file "Styles" in the report data folder; empty
// when the platform has no data folder.
QString StylesFilePath();

// Seeds the style sheet from the file "Styles" (a JSON array of styles):
// names not yet in the sheet are added, the first of equal names winning.
// Without the file a seed "DefaultStyle" (Arial 10, no type) replaces any
// entry of that name. An empty or blank file adds nothing. Throws
// IOException when the file cannot be read, JSONException for text that is
// not JSON, TypeMismatchException when the text is not an array or an element
// is not an object; entries added before the fault stay.
void StylesLoad();

// A new built-in default style: "DefaultStyle", type "Text", Verdana 11.
PrintStylePtr DefaultStyle();
// The style new items take: the sheet's "DefaultStyle", else a new
// DefaultStyle() (also while the sheet has not been made).
PrintStylePtr CurrentDefaultStyle();

// Gives every text, rectangle and oval item whose style name is not in the
// sheet a style derived from its own look, and adds those styles the sheet
// lacks. Makes the sheet when absent, or anew when force is set. A null band
// in the list throws NilObjectException after the bands before it are done.
void BuildStyles(const StyledBandList& bands, bool force = false);

// One style derived from one item; the item's style name is set to the
// style's name. The record is not added to the sheet. The shape variants pick
// the lowest free "ShapeStyle_Rect_<n>" / "ShapeStyle_Oval_<n>" (n from 1) of
// the sheet, and throw NilObjectException while the sheet is absent.
PrintStylePtr BuildStyleText(IStyledItem& item);
PrintStylePtr BuildStyleRect(IStyledItem& item);
PrintStylePtr BuildStyleOval(IStyledItem& item);

// A text style's derived name: font, size, alignment, "_Bold", "_Italic",
// "_Underline", the text colour, and the fill colour unless it is opaque or
// fully transparent white, joined by "_". With blackAsWord the text colour
// opaque black is written "_Black", else every colour in its text form.
QString DerivedTextName(const PrintStyle& style, bool blackAsWord);

// The styles a report uses, for its definition's "Styles" array: the default
// style, the sheet's styles that band scripts name with SC_SetStyle, and one
// style per text, rectangle and oval item. Items get their style names on the
// way: a text item keeps its style name while that sheet style has its look,
// else takes the name of the first sheet style with its look, else its
// derived name (that style then enters the sheet); a rectangle or oval keeps a
// name the sheet knows, else gets a new "ShapeStyle_<n>" (not added to the
// sheet). Works on the sheet, which is made when absent.
StyleDictionary ExtractReportStyles(const StyledBandList& bands);

// Gives each text item the name of a style with its look, without changing
// the look or any style the sheet holds: its own style while that has its
// look, else the first sheet style with it, else the name BuildStyles derives
// from its look, which BuildStyles adds to the sheet when the styles are next
// needed (the sheet is left alone now, so that a report opened later brings
// its own styles of that name). When that name is the sheet's already for
// another look (a style edited since), a style of the item's look is added
// under the first free "<name>_<n>", n from 2. For the items a new report
// starts with, so that a style edit reaches exactly the items that show the
// style. Makes the sheet when absent.
void NameTextStylesByLook(const StyledBandList& bands);

// Adds to styles the sheet's styles that the script names in calls written as
// SC_SetStyle(...,"Name"). A name the sheet lacks is reported to the user (on
// the main thread; elsewhere to the debug log) and skipped.
void ExtractScriptStyles(const QString& script, StyleDictionary& styles);

// The report's own styles, when the designer opens a report: those whose
// names the sheet lacks are added, and a new DefaultStyle() when the sheet
// then has no "DefaultStyle".
void AddReportStyles(const platform::JSONItem& stylesArray);

} // namespace OXB_PrintKit
