#include "report/design/ItemStyles.h"

#include "platform/Exceptions.h"
#include "report/design/DictStyles.h"

namespace OXB_PrintKit {

namespace {
thread_local StyleSnapshot t_styles;
}

PrintStylePtr LookupItemStyle(const QString& name)
{
    const StyleDictionary* styles = t_styles.get();
    if (!styles)
        styles = DictStyles();
    if (!styles)
        throw platform::NilObjectException(QStringLiteral("The style sheet has not been loaded"));
    if (PrintStylePtr style = styles->Lookup(name))
        return style;
    return DefaultStyle();
}

ItemStyleScope::ItemStyleScope(StyleSnapshot styles) : m_previous(std::move(t_styles))
{
    t_styles = std::move(styles);
}

ItemStyleScope::~ItemStyleScope() { t_styles = std::move(m_previous); }

} // namespace OXB_PrintKit
