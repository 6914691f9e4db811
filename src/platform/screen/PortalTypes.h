#pragma once
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QVariantMap>

namespace platform::screen::portal {

inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
inline constexpr char kScreenshot[] = "org.freedesktop.portal.Screenshot";
inline constexpr char kRequest[] = "org.freedesktop.portal.Request";
inline constexpr char kSession[] = "org.freedesktop.portal.Session";

// Answer codes of a portal request.
enum Answer : uint { Success = 0, Cancelled = 1, Failed = 2 };

// ScreenCast source types and persist modes.
inline constexpr uint kSourceMonitor = 1;
inline constexpr uint kPersistUntilRevoked = 2;

// A pair of integers as the portal sends them ("(ii)": a stream's position and size).
struct IntPair {
    int first = 0;
    int second = 0;
};

// One stream of a started screen cast ("(ua{sv})"): the PipeWire node and
// what the portal says of it.
struct Stream {
    uint node = 0;
    QVariantMap properties;
};
using StreamList = QList<Stream>;

inline QDBusArgument& operator<<(QDBusArgument& arg, const IntPair& p)
{
    arg.beginStructure();
    arg << p.first << p.second;
    arg.endStructure();
    return arg;
}
inline const QDBusArgument& operator>>(const QDBusArgument& arg, IntPair& p)
{
    arg.beginStructure();
    arg >> p.first >> p.second;
    arg.endStructure();
    return arg;
}
inline QDBusArgument& operator<<(QDBusArgument& arg, const Stream& s)
{
    arg.beginStructure();
    arg << s.node << s.properties;
    arg.endStructure();
    return arg;
}
inline const QDBusArgument& operator>>(const QDBusArgument& arg, Stream& s)
{
    arg.beginStructure();
    arg >> s.node >> s.properties;
    arg.endStructure();
    return arg;
}

// Registers the types above with QtDBus (once per process).
void registerTypes();

// A value of an a{sv} answer that QtDBus left as a raw argument, read as T.
template <typename T>
bool readValue(const QVariant& value, T& out)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        arg >> out;
        return true;
    }
    if (value.canConvert<T>()) {
        out = value.value<T>();
        return true;
    }
    return false;
}

} // namespace platform::screen::portal

Q_DECLARE_METATYPE(platform::screen::portal::IntPair)
Q_DECLARE_METATYPE(platform::screen::portal::Stream)
