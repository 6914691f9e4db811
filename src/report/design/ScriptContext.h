#pragma once
#include "platform/Dictionary.h"
#include "platform/script/ScriptBinding.h"
#include "report/design/PrintBand.h"

#include <QString>
#include <utility>
#include <vector>

namespace OXB_PrintKit {

// What a band script talks to while it runs for one output row: the row's copy
// of the band, the row's values and the band's row counter. Its SC_ calls are
// all a band script can reach; every change lands on the band copy only.
//
// Items are addressed by their UID, case ignored; of two UIDs that differ only
// in case the later item of the band wins. A UID no item carries, or an item of
// a kind a call does not handle, is no error: getters answer 0, 0.0 or an empty
// text and setters change nothing.
//
// A context is made, used and dropped on the thread of its report run.
class ScriptContext {
public:
    // The band copy, the row's values keyed by field name (case ignored) and
    // the row counter. The dictionary is kept, never changed.
    ScriptContext(BandPtr band, platform::Dictionary fields, qint64 counter);

    qint64 SC_GetCounter() const { return Counter; }
    // The row's value for the field item's FieldName (not its Alias),
    // converted; 0, 0.0 or an empty text when the UID names no field item, the
    // row lacks the field, or the value is NULL.
    double SC_GetFieldDoubleValue(const QString& uid) const;
    qint64 SC_GetFieldIntegerValue(const QString& uid) const;
    QString SC_GetFieldRecordsetName(const QString& uid) const { return SC_GetFieldStringValue(uid); }
    QString SC_GetFieldStringValue(const QString& uid) const;
    // Sets an image item's Name. A name that is not one plain file name (see
    // IsPictureName) is refused with a debug-log line; an empty name clears
    // the picture.
    void SC_SetPicture(const QString& uid, const QString& imageName);
    // Sets VorlenStyle of a text item (plain, field, constant), a rectangle or
    // an oval; the name is stored as given.
    void SC_SetStyle(const QString& uid, const QString& styleName);
    // Sets Data of a text item (plain, field, constant).
    void SC_SetTextItemValue(const QString& uid, const QString& text);

    const BandPtr& Band() const { return mBand; }

    static const platform::ScriptBinding& scriptBinding();

private:
    PrintItem* find(const QString& uid) const;
    QVariant fieldValue(const QString& uid) const;

    BandPtr mBand;
    // Items with a UID, in band order; looked up from the end so the later of
    // two equal UIDs wins.
    std::vector<std::pair<QString, PrintItem*>> DictItems;
    platform::Dictionary DictFields;
    qint64 Counter = 0;
};

} // namespace OXB_PrintKit
