#include "platform/screen/PipeWireLoader.h"

#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace platform::screen {

namespace {

constexpr const char* kLibrary = "libpipewire-0.3.so.0";

struct Loaded {
    PipeWireApi api;
    bool ok = false;
    QString error;
};

Loaded& loaded()
{
    static Loaded l;
    static std::once_flag once;
    std::call_once(once, [] {
        l.ok = openPipeWire(kLibrary, l.api, l.error);
        if (l.ok)
            l.api.init(nullptr, nullptr);
    });
    return l;
}

} // namespace

bool openPipeWire(const char* library, PipeWireApi& api, QString& error)
{
    dlerror();
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = QStringLiteral("cannot load %1: %2").arg(QString::fromUtf8(library), QString::fromUtf8(why ? why : "unknown error"));
        return false;
    }
    QString missing;
    auto resolve = [&](auto& fn, const char* name) {
        if (!missing.isEmpty())
            return;
        dlerror();
        void* p = dlsym(handle, name);
        if (!p) {
            const char* why = dlerror();
            missing = why ? QString::fromUtf8(why) : QString::fromLatin1(name);
            return;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    PipeWireApi a;
    resolve(a.init, "pw_init");
    resolve(a.propertiesNewDict, "pw_properties_new_dict");
    resolve(a.threadLoopNew, "pw_thread_loop_new");
    resolve(a.threadLoopDestroy, "pw_thread_loop_destroy");
    resolve(a.threadLoopGetLoop, "pw_thread_loop_get_loop");
    resolve(a.threadLoopStart, "pw_thread_loop_start");
    resolve(a.threadLoopStop, "pw_thread_loop_stop");
    resolve(a.threadLoopLock, "pw_thread_loop_lock");
    resolve(a.threadLoopUnlock, "pw_thread_loop_unlock");
    resolve(a.threadLoopSignal, "pw_thread_loop_signal");
    resolve(a.threadLoopGetTime, "pw_thread_loop_get_time");
    resolve(a.threadLoopTimedWaitFull, "pw_thread_loop_timed_wait_full");
    resolve(a.contextNew, "pw_context_new");
    resolve(a.contextDestroy, "pw_context_destroy");
    resolve(a.contextLoadModule, "pw_context_load_module");
    resolve(a.contextConnectFd, "pw_context_connect_fd");
    resolve(a.coreDisconnect, "pw_core_disconnect");
    resolve(a.streamNew, "pw_stream_new");
    resolve(a.streamDestroy, "pw_stream_destroy");
    resolve(a.streamAddListener, "pw_stream_add_listener");
    resolve(a.streamConnect, "pw_stream_connect");
    resolve(a.streamUpdateParams, "pw_stream_update_params");
    resolve(a.streamDequeueBuffer, "pw_stream_dequeue_buffer");
    resolve(a.streamQueueBuffer, "pw_stream_queue_buffer");
    if (!missing.isEmpty()) {
        dlclose(handle);
        error = QStringLiteral("cannot use %1: %2").arg(QString::fromUtf8(library), missing);
        return false;
    }
    // The library stays open for the rest of the run: its threads and
    // modules may outlive any one user.
    api = a;
    return true;
}

const PipeWireApi* pipeWire()
{
    const Loaded& l = loaded();
    return l.ok ? &l.api : nullptr;
}

QString pipeWireError()
{
    return loaded().error;
}

} // namespace platform::screen
