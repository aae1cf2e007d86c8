/*
 * Keeps a list of camera nodes that follows the devices GStreamer reports as they come and go. The
 * list is filled from two sides, the listing made at the start and the bus messages, which are
 * handled on whichever thread posts them, so mutex_ guards nodes_. A device is first turned into a
 * node and is then known by its path alone, for adding as for removing.
 */
#include "Platform/GStreamer/GstCameraDeviceMonitor.h"

#include <algorithm>

namespace qm::gstreamer {

namespace {

std::string stringProperty(const GstStructure* properties, const char* key) {
    if (!properties) return {};
    const gchar* value = gst_structure_get_string(properties, key);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::unique_ptr<GstCameraDeviceMonitor> GstCameraDeviceMonitor::start() {
    if (!ensureGStreamer()) return nullptr;
    std::unique_ptr<GstCameraDeviceMonitor> monitor(new GstCameraDeviceMonitor());
    GstDeviceMonitor* raw = monitor->monitor_.get();
    gst_device_monitor_add_filter(raw, "Video/Source", nullptr);
    // Installed before the start so that no message posted during it is missed.
    gst_bus_set_sync_handler(monitor->bus_.get(), &GstCameraDeviceMonitor::onMessage, monitor.get(), nullptr);
    // A failed start still gives a monitor, with whatever the listing returns; the flag keeps the
    // destructor from stopping what never started.
    monitor->isStarted_ = gst_device_monitor_start(raw) != FALSE;
    GList* listed = gst_device_monitor_get_devices(raw);
    for (GList* item = listed; item; item = item->next) monitor->add(GST_DEVICE(item->data));
    // The listing hands over the list and a reference to each device; the nodes keep references of
    // their own.
    g_list_free_full(listed, gst_object_unref);
    return monitor;
}

GstCameraDeviceMonitor::GstCameraDeviceMonitor()
    : monitor_(adoptSinking(gst_device_monitor_new())), bus_(gst_device_monitor_get_bus(monitor_.get())) {}

GstCameraDeviceMonitor::~GstCameraDeviceMonitor() {
    if (isStarted_) gst_device_monitor_stop(monitor_.get());
    // The handler was given a bare pointer to this object, so it is taken off the bus before the
    // members go.
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

std::vector<CameraDeviceNode> GstCameraDeviceMonitor::devices() const {
    std::lock_guard lock(mutex_);
    return nodes_;
}

std::optional<CameraDeviceNode> GstCameraDeviceMonitor::nodeOf(GstDevice* device) {
    GstStructure* properties = gst_device_get_properties(device);
    // The first property that is not empty wins; a device with none of the three gives no node.
    std::string path = stringProperty(properties, "device.path");
    if (path.empty()) path = stringProperty(properties, "api.v4l2.path");
    if (path.empty()) path = stringProperty(properties, "object.path");
    if (properties) gst_structure_free(properties);
    if (path.empty()) return std::nullopt;

    GCharPtr name(gst_device_get_display_name(device));
    // The node's function shares this reference, so a copy of the node can still make an element
    // after the device has left the list.
    std::shared_ptr<GstDevice> held(GST_DEVICE(gst_object_ref(device)), GstObjectDeleter{});
    return CameraDeviceNode{path, name ? std::string(name.get()) : path,
                            [held] { return gst_device_create_element(held.get(), nullptr); }};
}

GstBusSyncReply GstCameraDeviceMonitor::onMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* monitor = static_cast<GstCameraDeviceMonitor*>(self);
    GstDevice* device = nullptr;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_DEVICE_ADDED:
            gst_message_parse_device_added(message, &device);
            monitor->add(device);
            break;
        case GST_MESSAGE_DEVICE_REMOVED:
            gst_message_parse_device_removed(message, &device);
            monitor->remove(device);
            break;
        default:
            break;
    }
    // Parsing gave a reference to the device, and dropping the message leaves its reference to
    // this handler, so both are released here.
    if (device) gst_object_unref(device);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstCameraDeviceMonitor::add(GstDevice* device) {
    auto node = nodeOf(device);
    if (!node) return;
    std::lock_guard lock(mutex_);
    const bool isListed = std::any_of(nodes_.begin(), nodes_.end(),
                                      [&](const CameraDeviceNode& n) { return n.nodePath == node->nodePath; });
    if (!isListed) nodes_.push_back(std::move(*node));
}

void GstCameraDeviceMonitor::remove(GstDevice* device) {
    auto node = nodeOf(device);
    if (!node) return;
    std::lock_guard lock(mutex_);
    std::erase_if(nodes_, [&](const CameraDeviceNode& n) { return n.nodePath == node->nodePath; });
}

}  // namespace qm::gstreamer
