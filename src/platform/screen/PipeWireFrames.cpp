#include "platform/screen/PipeWireFrames.h"
#include "platform/DebugLog.h"
#include "platform/screen/PipeWireLoader.h"

#include <cstring>
#include <unistd.h>
#include <vector>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

namespace platform::screen {

namespace {

struct StreamState {
    PipeWireFrames::Impl* owner = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};
    bool formatKnown = false;
    bool failed = false;
    pw_buffer* held = nullptr; // the newest complete frame, kept dequeued
};

QImage::Format imageFormat(spa_video_format f)
{
    switch (f) {
    case SPA_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

bool frameIsComplete(const pw_buffer* b)
{
    const spa_buffer* sb = b->buffer;
    if (!sb || sb->n_datas < 1 || !sb->datas[0].data || !sb->datas[0].chunk)
        return false;
    const spa_chunk* chunk = sb->datas[0].chunk;
    if (chunk->size == 0 || (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
        return false;
    auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(sb, SPA_META_Header, sizeof(spa_meta_header)));
    return !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED));
}

} // namespace

struct PipeWireFrames::Impl {
    const PipeWireApi* pw = nullptr;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    bool coreFailed = false;
    std::vector<std::unique_ptr<StreamState>> streams;
    std::function<void()> ended;

    void checkEnded()
    {
        bool all = !streams.empty();
        for (const auto& s : streams)
            all = all && s->failed;
        if ((coreFailed || all) && ended) {
            auto f = std::move(ended);
            ended = nullptr;
            f();
        }
    }

    static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message)
    {
        auto* self = static_cast<Impl*>(data);
        if (id == PW_ID_CORE) {
            if (!self->coreFailed)
                DebugLog(QStringLiteral("Screen capture: the PipeWire connection failed: ") + QString::fromUtf8(message ? message : ""));
            self->coreFailed = true;
            self->pw->threadLoopSignal(self->loop, false);
            self->checkEnded();
        }
    }

    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error)
    {
        auto* s = static_cast<StreamState*>(data);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
            if (!s->failed)
                DebugLog(QStringLiteral("Screen capture: a screen stream ended")
                         + (error ? QStringLiteral(": ") + QString::fromUtf8(error) : QString()));
            s->failed = true;
            s->held = nullptr;
            s->owner->pw->threadLoopSignal(s->owner->loop, false);
            s->owner->checkEnded();
        }
    }

    static void onParamChanged(void* data, uint32_t id, const spa_pod* param)
    {
        auto* s = static_cast<StreamState*>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        spa_video_info_raw info{};
        uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
            || mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0)
            return;
        s->format = info;
        s->formatKnown = imageFormat(info.format) != QImage::Format_Invalid;

        uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 3, 16),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        s->owner->pw->streamUpdateParams(s->stream, params, 2);
    }

    static void onRemoveBuffer(void* data, pw_buffer* buffer)
    {
        auto* s = static_cast<StreamState*>(data);
        if (s->held == buffer)
            s->held = nullptr;
    }

    static void onProcess(void* data)
    {
        auto* s = static_cast<StreamState*>(data);
        pw_buffer* newest = nullptr;
        while (pw_buffer* b = s->owner->pw->streamDequeueBuffer(s->stream)) {
            if (newest)
                s->owner->pw->streamQueueBuffer(s->stream, newest);
            newest = b;
        }
        if (!newest)
            return;
        if (!frameIsComplete(newest)) {
            s->owner->pw->streamQueueBuffer(s->stream, newest);
            return;
        }
        if (s->held)
            s->owner->pw->streamQueueBuffer(s->stream, s->held);
        s->held = newest;
        s->owner->pw->threadLoopSignal(s->owner->loop, false);
    }

    QImage copyHeld(const StreamState& s) const
    {
        const QImage::Format fmt = imageFormat(s.format.format);
        const int width = int(s.format.size.width);
        const int height = int(s.format.size.height);
        if (!s.held || fmt == QImage::Format_Invalid || width <= 0 || height <= 0)
            return QImage();
        const spa_data& d = s.held->buffer->datas[0];
        const qsizetype stride = d.chunk->stride > 0 ? d.chunk->stride : qsizetype(width) * 4;
        const qsizetype offset = d.maxsize ? qsizetype(d.chunk->offset % d.maxsize) : 0;
        if (stride < qsizetype(width) * 4 || offset + stride * (height - 1) + qsizetype(width) * 4 > qsizetype(d.maxsize))
            return QImage();
        QImage image(width, height, fmt);
        if (image.isNull())
            return QImage();
        const auto* src = static_cast<const uchar*>(d.data) + offset;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), src + stride * y, size_t(width) * 4);
        return image;
    }
};

namespace {
const pw_core_events kCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = &PipeWireFrames::Impl::onCoreError;
    return e;
}();
const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &PipeWireFrames::Impl::onStateChanged;
    e.param_changed = &PipeWireFrames::Impl::onParamChanged;
    e.remove_buffer = &PipeWireFrames::Impl::onRemoveBuffer;
    e.process = &PipeWireFrames::Impl::onProcess;
    return e;
}();
} // namespace

PipeWireFrames::PipeWireFrames(int fd, const QList<uint>& nodes, std::function<void()> ended) : d(std::make_unique<Impl>())
{
    d->ended = std::move(ended);
    d->pw = pipeWire();
    if (!d->pw) {
        DebugLog(QStringLiteral("Screen capture: ") + pipeWireError());
        ::close(fd);
        return;
    }
    const PipeWireApi& pw = *d->pw;

    d->loop = pw.threadLoopNew("kestrome-screen", nullptr);
    if (!d->loop) {
        ::close(fd);
        return;
    }
    {
        // The modules a capture client needs are loaded here rather than from
        // PipeWire's client configuration, which a machine with only the
        // libraries does not have.
        const spa_dict_item items[] = {{PW_KEY_CONFIG_NAME, "null"}};
        const spa_dict props{0, 1, items};
        d->context = pw.contextNew(pw.threadLoopGetLoop(d->loop), pw.propertiesNewDict(&props), 0);
        for (const char* module : {"libpipewire-module-protocol-native", "libpipewire-module-client-node", "libpipewire-module-adapter"}) {
            if (d->context && !pw.contextLoadModule(d->context, module, nullptr, nullptr)) {
                DebugLog(QStringLiteral("Screen capture: cannot load the PipeWire module ") + QString::fromLatin1(module));
                pw.contextDestroy(d->context);
                d->context = nullptr;
            }
        }
    }
    if (!d->context || pw.threadLoopStart(d->loop) < 0) {
        ::close(fd);
        return;
    }
    pw.threadLoopLock(d->loop);
    d->core = pw.contextConnectFd(d->context, fd, nullptr, 0); // owns fd from here on, also on failure
    if (!d->core) {
        pw.threadLoopUnlock(d->loop);
        DebugLog(QStringLiteral("Screen capture: cannot connect to the PipeWire remote of the screen cast"));
        return;
    }
    pw_core_add_listener(d->core, &d->coreListener, &kCoreEvents, d.get());

    for (const uint node : nodes) {
        auto s = std::make_unique<StreamState>();
        s->owner = d.get();
        const spa_dict_item items[] = {
            {PW_KEY_MEDIA_TYPE, "Video"}, {PW_KEY_MEDIA_CATEGORY, "Capture"}, {PW_KEY_MEDIA_ROLE, "Screen"}};
        const spa_dict props{0, 3, items};
        s->stream = pw.streamNew(d->core, "kestrome-screenshot", pw.propertiesNewDict(&props));
        if (!s->stream) {
            s->failed = true;
            d->streams.push_back(std::move(s));
            continue;
        }
        pw.streamAddListener(s->stream, &s->listener, &kStreamEvents, s.get());

        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_rectangle defSize{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
        // A picture is taken once in a while: a low rate keeps the
        // compositor from copying the screen for nothing.
        spa_fraction defRate{1, 1}, minRate{0, 1}, maxRate{30, 1};
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defSize, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defRate, &minRate, &maxRate)));
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
        if (pw.streamConnect(s->stream, PW_DIRECTION_INPUT, node, flags, params, 1) < 0)
            s->failed = true;
        d->streams.push_back(std::move(s));
    }
    pw.threadLoopUnlock(d->loop);
}

PipeWireFrames::~PipeWireFrames()
{
    if (!d->loop)
        return;
    const PipeWireApi& pw = *d->pw;
    pw.threadLoopLock(d->loop);
    d->ended = nullptr;
    for (auto& s : d->streams) {
        if (s->stream) {
            spa_hook_remove(&s->listener);
            pw.streamDestroy(s->stream);
        }
    }
    d->streams.clear();
    if (d->core) {
        spa_hook_remove(&d->coreListener);
        pw.coreDisconnect(d->core);
    }
    pw.threadLoopUnlock(d->loop);
    pw.threadLoopStop(d->loop);
    if (d->context)
        pw.contextDestroy(d->context);
    pw.threadLoopDestroy(d->loop);
}

bool PipeWireFrames::isConnected() const
{
    // Whether the connection was made. A remote that goes away afterwards,
    // even at once, is told through `ended`; reading the loop thread's
    // failure flag here would race with it.
    return d->core != nullptr;
}

QImage PipeWireFrames::frame(int index, int timeoutMs)
{
    if (!d->core || index < 0 || index >= int(d->streams.size()))
        return QImage();
    const PipeWireApi& pw = *d->pw;
    pw.threadLoopLock(d->loop);
    StreamState& s = *d->streams[size_t(index)];
    timespec until{};
    pw.threadLoopGetTime(d->loop, &until, qint64(timeoutMs) * SPA_NSEC_PER_MSEC);
    while (!s.held && !s.failed && !d->coreFailed) {
        if (pw.threadLoopTimedWaitFull(d->loop, &until) != 0)
            break;
    }
    QImage image = d->copyHeld(s);
    pw.threadLoopUnlock(d->loop);
    return image;
}

QSize PipeWireFrames::frameSize(int index) const
{
    if (!d->loop || index < 0 || index >= int(d->streams.size()))
        return QSize();
    const PipeWireApi& pw = *d->pw;
    pw.threadLoopLock(d->loop);
    const StreamState& s = *d->streams[size_t(index)];
    const QSize size = s.formatKnown ? QSize(int(s.format.size.width), int(s.format.size.height)) : QSize();
    pw.threadLoopUnlock(d->loop);
    return size;
}

} // namespace platform::screen
