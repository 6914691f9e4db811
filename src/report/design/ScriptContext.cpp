#include "report/design/ScriptContext.h"

#include "platform/DebugLog.h"
#include "platform/Variant.h"
#include "report/design/ImageItem.h"
#include "report/design/OutlinedShape.h"
#include "report/design/PrintField.h"
#include "report/design/PrintText.h"
#include "report/design/ReportImageStore.h"


namespace OXB_PrintKit {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

ScriptContext::ScriptContext(BandPtr band, platform::Dictionary fields, qint64 counter)
    : mBand(std::move(band)), DictFields(std::move(fields)), Counter(counter)
{
    if (!mBand)
        return;
    const PrintItemList& items = mBand->Items();
    DictItems.reserve(size_t(items.size()));
    for (const PrintItemPtr& item : items) {
        if (!item)
            continue;
        const QString uid = item->UID();
        if (!uid.isEmpty())
            DictItems.emplace_back(uid, item.get());
    }
}

PrintItem* ScriptContext::find(const QString& uid) const
{
    if (uid.isEmpty())
        return nullptr;
    for (auto it = DictItems.rbegin(); it != DictItems.rend(); ++it)
        if (it->first.size() == uid.size() && it->first.compare(uid, Qt::CaseInsensitive) == 0)
            return it->second;
    return nullptr;
}

QVariant ScriptContext::fieldValue(const QString& uid) const
{
    PrintItem* item = find(uid);
    if (!item || item->Class() != ItemClass::Field || DictFields.isNil())
        return QVariant();
    return DictFields.Lookup(static_cast<PrintField*>(item)->FieldName, QVariant());
}

double ScriptContext::SC_GetFieldDoubleValue(const QString& uid) const
{
    return platform::variantToDouble(fieldValue(uid));
}

qint64 ScriptContext::SC_GetFieldIntegerValue(const QString& uid) const
{
    return platform::variantToInt64(fieldValue(uid));
}

QString ScriptContext::SC_GetFieldStringValue(const QString& uid) const
{
    const QVariant v = fieldValue(uid);
    return isNull(v) ? QString() : platform::variantToText(v);
}

void ScriptContext::SC_SetPicture(const QString& uid, const QString& imageName)
{
    PrintItem* item = find(uid);
    if (!item || item->Class() != ItemClass::Image)
        return;
    if (!imageName.isEmpty() && !IsPictureName(imageName)) {
        platform::DebugLog(QStringLiteral("Band script: \"") + imageName
                           + QStringLiteral("\" is not the name of a stored picture; the picture of ") + uid
                           + QStringLiteral(" is left as it is."));
        return;
    }
    static_cast<PrintImage*>(item)->Name = imageName;
}

void ScriptContext::SC_SetStyle(const QString& uid, const QString& styleName)
{
    PrintItem* item = find(uid);
    if (!item)
        return;
    if (item->isText())
        static_cast<PrintText*>(item)->VorlenStyle = styleName;
    else if (item->Class() == ItemClass::Rect || item->Class() == ItemClass::Oval)
        static_cast<PrintOutlinedShape*>(item)->VorlenStyle = styleName;
}

void ScriptContext::SC_SetTextItemValue(const QString& uid, const QString& text)
{
    PrintItem* item = find(uid);
    if (item && item->isText())
        static_cast<PrintText*>(item)->Data = text;
}

const platform::ScriptBinding& ScriptContext::scriptBinding()
{
    static const platform::ScriptBinding b = platform::ScriptClass<ScriptContext>(QStringLiteral("ScriptContext"))
                                                 .method("SC_GetCounter", &ScriptContext::SC_GetCounter)
                                                 .method("SC_GetFieldDoubleValue", &ScriptContext::SC_GetFieldDoubleValue)
                                                 .method("SC_GetFieldIntegerValue", &ScriptContext::SC_GetFieldIntegerValue)
                                                 .method("SC_GetFieldRecordsetName", &ScriptContext::SC_GetFieldRecordsetName)
                                                 .method("SC_GetFieldStringValue", &ScriptContext::SC_GetFieldStringValue)
                                                 .method("SC_SetPicture", &ScriptContext::SC_SetPicture)
                                                 .method("SC_SetStyle", &ScriptContext::SC_SetStyle)
                                                 .method("SC_SetTextItemValue", &ScriptContext::SC_SetTextItemValue)
                                                 .build();
    return b;
}

} // namespace OXB_PrintKit
