#include "report/pages/Base.h"

#include "report/pages/StyleSet.h"

namespace ZRP_Vorlen {

static StylePtr checkedStyle(StylePtr style)
{
    if (!style)
        throw platform::RuntimeException(QStringLiteral("Style cannot be Nil"));
    return style;
}

Base::Base()
    : m_oStyle(std::make_shared<StyleSet>())
{
}

Base::Base(StylePtr style)
    : m_oStyle(checkedStyle(std::move(style)))
{
}

ItemList Base::Items() const
{
    return {};
}

void Base::Render(IRenderer*, const View&) const
{
    throw platform::RuntimeException();
}

void Base::setStyle(StylePtr style)
{
    m_oStyle = checkedStyle(std::move(style));
}

void Base::ItemChanged(Item&)
{
}

} // namespace ZRP_Vorlen
