#include "PipeWireProducer.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

PipeWireDaemon::PipeWireDaemon()
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pipewire"));
    if (exe.isEmpty() || !m_dir.isValid())
        return;
    const QString conf = m_dir.filePath(QStringLiteral("test.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write("context.properties = { core.daemon = true core.name = pipewire-0 support.dbus = false }\n"
            "context.spa-libs = { support.* = support/libspa-support }\n"
            "context.modules = [\n"
            "  { name = libpipewire-module-protocol-native }\n"
            "  { name = libpipewire-module-metadata }\n"
            "  { name = libpipewire-module-spa-node-factory }\n"
            "  { name = libpipewire-module-client-node }\n"
            "  { name = libpipewire-module-access }\n"
            "  { name = libpipewire-module-adapter }\n"
            "  { name = libpipewire-module-link-factory }\n"
            "]\n"
            "context.objects = [\n"
            "  { factory = metadata args = { metadata.name = default } }\n"
            "  { factory = spa-node-factory args = { factory.name = support.node.driver node.name = Dummy-Driver"
            " node.group = pipewire.dummy priority.driver = 20000 } }\n"
            "]\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), m_dir.path());
    env.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(exe, {QStringLiteral("-c"), conf});
    if (!m_process.waitForStarted(5000))
        return;
    for (int i = 0; i < 100 && !QFileInfo::exists(socketPath()); ++i)
        QThread::msleep(50);
    m_running = QFileInfo::exists(socketPath());
}

PipeWireDaemon::~PipeWireDaemon()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
}

QString PipeWireDaemon::socketPath() const
{
    return m_dir.filePath(QStringLiteral("pipewire-0"));
}

int PipeWireDaemon::connect() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct PipeWireProducer::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    spa_source* timer = nullptr;
    QSize size;
    QImage picture; // RGB32: BGRx in memory
    uint node = 0;
    bool linked = false;
    pw_proxy* link = nullptr;

    static void onParamChanged(void* data, uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Impl*>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        uint8_t buffer[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const int stride = self->size.width() * 4;
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * self->size.height()),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
            SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
        pw_stream_update_params(self->stream, params, 1);
    }

    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*)
    {
        auto* self = static_cast<Impl*>(data);
        if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
            self->node = pw_stream_get_node_id(self->stream);
            pw_thread_loop_signal(self->loop, false);
        }
    }

    static void onProcess(void* data)
    {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
        if (!b)
            return;
        spa_data& d = b->buffer->datas[0];
        if (d.data) {
            const int stride = self->size.width() * 4;
            if (d.maxsize < quint32(stride * self->size.height()))
                return;
            auto* p = static_cast<uchar*>(d.data);
            for (int y = 0; y < self->size.height(); ++y)
                std::memcpy(p + y * stride, self->picture.constScanLine(y), size_t(stride));
            d.chunk->offset = 0;
            d.chunk->stride = stride;
            d.chunk->size = quint32(stride * self->size.height());
        }
        pw_stream_queue_buffer(self->stream, b);
    }

    static void onTimer(void* data, uint64_t)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->stream && pw_stream_is_driving(self->stream))
            pw_stream_trigger_process(self->stream);
    }

    // The capture stream appeared: link it to the source, as a session
    // manager does for a screen-cast client.
    static void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->linked || !self->node || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props)
            return;
        const char* role = spa_dict_lookup(props, PW_KEY_MEDIA_ROLE);
        if (!role || std::strcmp(role, "Screen") != 0 || id == self->node)
            return;
        self->linked = true;
        pw_properties* p = pw_properties_new(nullptr, nullptr);
        pw_properties_setf(p, PW_KEY_LINK_OUTPUT_NODE, "%u", self->node);
        pw_properties_setf(p, PW_KEY_LINK_INPUT_NODE, "%u", id);
        pw_properties_set(p, PW_KEY_OBJECT_LINGER, "true");
        self->link = static_cast<pw_proxy*>(
            pw_core_create_object(self->core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &p->dict, 0));
        pw_properties_free(p);
    }
};

namespace {
const pw_stream_events kProducerEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &PipeWireProducer::Impl::onStateChanged;
    e.param_changed = &PipeWireProducer::Impl::onParamChanged;
    e.process = &PipeWireProducer::Impl::onProcess;
    return e;
}();
const pw_registry_events kRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = &PipeWireProducer::Impl::onGlobal;
    return e;
}();
} // namespace

namespace {
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

PipeWireProducer::PipeWireProducer(const PipeWireDaemon& daemon, QSize size, QColor colour)
    : PipeWireProducer(daemon, filled(size, colour))
{
}

PipeWireProducer::PipeWireProducer(const PipeWireDaemon& daemon, const QImage& picture) : d(std::make_unique<Impl>())
{
    pw_init(nullptr, nullptr);
    d->picture = picture.convertToFormat(QImage::Format_RGB32);
    const QSize size = d->picture.size();
    d->size = size;
    d->loop = pw_thread_loop_new("test-producer", nullptr);
    d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
    pw_thread_loop_start(d->loop);
    pw_thread_loop_lock(d->loop);
    d->core = pw_context_connect_fd(d->context, daemon.connect(), nullptr, 0);
    if (!d->core) {
        pw_thread_loop_unlock(d->loop);
        return;
    }
    d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(d->registry, &d->registryListener, &kRegistryEvents, d.get());

    d->stream = pw_stream_new(d->core, "test-screen",
                              pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME, "test-screen", nullptr));
    pw_stream_add_listener(d->stream, &d->streamListener, &kProducerEvents, d.get());
    uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle rect{uint32_t(size.width()), uint32_t(size.height())};
    spa_fraction rate{0, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&rect), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    pw_stream_connect(d->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    d->timer = pw_loop_add_timer(pw_thread_loop_get_loop(d->loop), &Impl::onTimer, d.get());
    timespec value{0, 50 * 1000 * 1000}, interval{0, 50 * 1000 * 1000};
    pw_loop_update_timer(pw_thread_loop_get_loop(d->loop), d->timer, &value, &interval, false);
    pw_thread_loop_unlock(d->loop);
}

PipeWireProducer::~PipeWireProducer()
{
    if (!d->loop)
        return;
    pw_thread_loop_lock(d->loop);
    if (d->timer)
        pw_loop_destroy_source(pw_thread_loop_get_loop(d->loop), d->timer);
    if (d->link)
        pw_proxy_destroy(d->link);
    if (d->stream)
        pw_stream_destroy(d->stream);
    if (d->registry) {
        spa_hook_remove(&d->registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(d->registry));
    }
    if (d->core)
        pw_core_disconnect(d->core);
    pw_thread_loop_unlock(d->loop);
    pw_thread_loop_stop(d->loop);
    pw_context_destroy(d->context);
    pw_thread_loop_destroy(d->loop);
}

uint PipeWireProducer::nodeId(int timeoutMs)
{
    pw_thread_loop_lock(d->loop);
    timespec until{};
    pw_thread_loop_get_time(d->loop, &until, qint64(timeoutMs) * SPA_NSEC_PER_MSEC);
    while (!d->node && pw_thread_loop_timed_wait_full(d->loop, &until) == 0) {
    }
    const uint node = d->node;
    pw_thread_loop_unlock(d->loop);
    return node;
}

void PipeWireProducer::setColour(QColor colour)
{
    pw_thread_loop_lock(d->loop);
    d->picture = filled(d->size, colour);
    pw_thread_loop_unlock(d->loop);
}
