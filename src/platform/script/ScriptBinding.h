#pragma once
#include "platform/script/ScriptValue.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// The method table of one context class: which public methods a script may
// call, with their parameter and result kinds. Built once per class with
// ScriptClass<T> and then only read, so one table serves any number of
// engines on any number of threads.
class ScriptBinding {
public:
    using Invoker = std::function<void(void* object, script::Value* args, script::Value& result)>;
    struct Method {
        QString name;           // as registered, for messages
        std::string key;        // lower-case ASCII, for look-up
        script::TK result = script::TK::Void;
        std::vector<script::TK> params;
        Invoker invoke;
    };

    explicit ScriptBinding(QString className = QString()) : m_className(std::move(className)) {}
    const QString& className() const { return m_className; }
    const std::vector<Method>& methods() const { return m_methods; }
    // Indices of the methods with this name (any case), in registration order.
    std::vector<int> find(std::string_view lowerName) const;
    void add(Method m);

private:
    QString m_className;
    std::vector<Method> m_methods;
};

namespace script::detail {
template <class T> using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <class R, class C, class... A, std::size_t... I>
void invokeWith(R (C::*fn)(A...), C* obj, Value* args, Value& result, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
        (obj->*fn)(Marshal<Plain<A>>::from(args[I])...);
    else
        result = Marshal<Plain<R>>::to((obj->*fn)(Marshal<Plain<A>>::from(args[I])...));
}
template <class R, class C, class... A, std::size_t... I>
void invokeWith(R (C::*fn)(A...) const, C* obj, Value* args, Value& result, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
        (obj->*fn)(Marshal<Plain<A>>::from(args[I])...);
    else
        result = Marshal<Plain<R>>::to((obj->*fn)(Marshal<Plain<A>>::from(args[I])...));
}
} // namespace script::detail

// Registration template. Parameters and results may be qint64 (Integer),
// double (Double), bool (Boolean), QString (String, converted from and to
// UTF-8), QByteArray (String as raw bytes) and QVariant (Variant); a void
// result makes the method a Sub.
//
// A context class offers its table as a static scriptBinding(), which
// XojoScript::setContext(T*) looks up:
//
//   static const platform::ScriptBinding& scriptBinding() {
//       static const platform::ScriptBinding b = platform::ScriptClass<Ctx>("Ctx")
//           .method("Log", &Ctx::Log).method("Count", &Ctx::Count).build();
//       return b;
//   }
template <class T>
class ScriptClass {
public:
    explicit ScriptClass(const QString& className) : m_binding(className) {}

    template <class R, class... A>
    ScriptClass& method(const char* name, R (T::*fn)(A...))
    {
        return add<R, A...>(name, [fn](void* o, script::Value* args, script::Value& result) {
            script::detail::invokeWith(fn, static_cast<T*>(o), args, result, std::index_sequence_for<A...>{});
        });
    }
    template <class R, class... A>
    ScriptClass& method(const char* name, R (T::*fn)(A...) const)
    {
        return add<R, A...>(name, [fn](void* o, script::Value* args, script::Value& result) {
            script::detail::invokeWith(fn, static_cast<T*>(o), args, result, std::index_sequence_for<A...>{});
        });
    }
    ScriptBinding build() const { return m_binding; }

private:
    template <class R, class... A>
    ScriptClass& add(const char* name, ScriptBinding::Invoker inv)
    {
        ScriptBinding::Method m;
        m.name = QString::fromUtf8(name);
        if constexpr (std::is_void_v<R>)
            m.result = script::TK::Void;
        else
            m.result = script::Marshal<script::detail::Plain<R>>::kind;
        m.params = {script::Marshal<script::detail::Plain<A>>::kind...};
        m.invoke = std::move(inv);
        m_binding.add(std::move(m));
        return *this;
    }
    ScriptBinding m_binding;
};

} // namespace platform
