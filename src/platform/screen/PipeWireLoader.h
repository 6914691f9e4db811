#pragma once
#include <QString>

#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>

namespace platform::screen {

// The libpipewire functions the screen-cast frames use. The library is opened
// on first use of the Wayland screen path rather than linked: on X11 it would
// only take memory. The pointers carry our own names, so nothing in the
// program stands in for the library's own symbols (which its modules call).
struct PipeWireApi {
    decltype(&::pw_init) init = nullptr;
    decltype(&::pw_properties_new_dict) propertiesNewDict = nullptr;
    decltype(&::pw_thread_loop_new) threadLoopNew = nullptr;
    decltype(&::pw_thread_loop_destroy) threadLoopDestroy = nullptr;
    decltype(&::pw_thread_loop_get_loop) threadLoopGetLoop = nullptr;
    decltype(&::pw_thread_loop_start) threadLoopStart = nullptr;
    decltype(&::pw_thread_loop_stop) threadLoopStop = nullptr;
    decltype(&::pw_thread_loop_lock) threadLoopLock = nullptr;
    decltype(&::pw_thread_loop_unlock) threadLoopUnlock = nullptr;
    decltype(&::pw_thread_loop_signal) threadLoopSignal = nullptr;
    decltype(&::pw_thread_loop_get_time) threadLoopGetTime = nullptr;
    decltype(&::pw_thread_loop_timed_wait_full) threadLoopTimedWaitFull = nullptr;
    decltype(&::pw_context_new) contextNew = nullptr;
    decltype(&::pw_context_destroy) contextDestroy = nullptr;
    decltype(&::pw_context_load_module) contextLoadModule = nullptr;
    decltype(&::pw_context_connect_fd) contextConnectFd = nullptr;
    decltype(&::pw_core_disconnect) coreDisconnect = nullptr;
    decltype(&::pw_stream_new) streamNew = nullptr;
    decltype(&::pw_stream_destroy) streamDestroy = nullptr;
    decltype(&::pw_stream_add_listener) streamAddListener = nullptr;
    decltype(&::pw_stream_connect) streamConnect = nullptr;
    decltype(&::pw_stream_update_params) streamUpdateParams = nullptr;
    decltype(&::pw_stream_dequeue_buffer) streamDequeueBuffer = nullptr;
    decltype(&::pw_stream_queue_buffer) streamQueueBuffer = nullptr;
};

// libpipewire, opened and initialised once (on the first call, from any
// thread). nullptr when it cannot be opened or lacks a function;
// pipeWireError() then tells why.
const PipeWireApi* pipeWire();
QString pipeWireError();

// Opens `library` and resolves every function into `api`. On failure returns
// false with the reason (naming the library and what the loader said) in
// `error`, and leaves the library closed.
bool openPipeWire(const char* library, PipeWireApi& api, QString& error);

} // namespace platform::screen
