#pragma once

#include <memory>

#include <gst/gst.h>

namespace qm::gstreamer {

// Owning pointers for the GStreamer and GLib handles the camera side keeps.
struct GstObjectDeleter {
    void operator()(void* object) const {
        if (object) gst_object_unref(object);
    }
};
template <class T>
using GstObjectPtr = std::unique_ptr<T, GstObjectDeleter>;

struct GstMessageDeleter {
    void operator()(GstMessage* message) const {
        if (message) gst_message_unref(message);
    }
};
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageDeleter>;

struct GstSampleDeleter {
    void operator()(GstSample* sample) const {
        if (sample) gst_sample_unref(sample);
    }
};
using GstSamplePtr = std::unique_ptr<GstSample, GstSampleDeleter>;

struct GstCapsDeleter {
    void operator()(GstCaps* caps) const {
        if (caps) gst_caps_unref(caps);
    }
};
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Takes the floating reference of a newly made object, or adopts a plain one.
template <class T>
GstObjectPtr<T> adoptSinking(T* object) {
    return GstObjectPtr<T>(object ? static_cast<T*>(gst_object_ref_sink(object)) : nullptr);
}

// GStreamer is set up once per process, on first use.
bool ensureGStreamer();

}  // namespace qm::gstreamer
