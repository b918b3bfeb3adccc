#pragma once

// Ownership of GStreamer and GLib references. Every wrapper owns exactly one
// reference; floating references are sunk when adopted, so a wrapper never
// shares a reference with a bin that later takes it.

#include <gst/gst.h>

#include <memory>
#include <utility>

namespace vantora::gst {

template <typename T>
struct ObjectUnref {
  void operator()(T* p) const noexcept {
    if (p) gst_object_unref(p);
  }
};

// A strong reference to a GstObject (element, pad, bus, clock, bin ...).
template <typename T>
class ObjectRef {
 public:
  ObjectRef() noexcept = default;
  ObjectRef(std::nullptr_t) noexcept {}

  // Takes over a reference the caller owns (a "transfer full" return value);
  // a floating one is sunk first.
  static ObjectRef Adopt(T* p) noexcept {
    ObjectRef r;
    if (p) {
      if (g_object_is_floating(p)) gst_object_ref_sink(p);
      r.p_.reset(p);
    }
    return r;
  }
  // Adds a reference of our own to a borrowed pointer ("transfer none").
  static ObjectRef Share(T* p) noexcept {
    ObjectRef r;
    if (p) r.p_.reset(static_cast<T*>(gst_object_ref(p)));
    return r;
  }

  ObjectRef(const ObjectRef& other) noexcept : ObjectRef(Share(other.get())) {}
  ObjectRef& operator=(const ObjectRef& other) noexcept {
    if (this != &other) p_ = std::move(Share(other.get()).p_);
    return *this;
  }
  ObjectRef(ObjectRef&&) noexcept = default;
  ObjectRef& operator=(ObjectRef&&) noexcept = default;

  T* get() const noexcept { return p_.get(); }
  T* operator->() const noexcept { return p_.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(p_); }
  void reset() noexcept { p_.reset(); }
  // Hands our reference to a function that takes ownership.
  T* release() noexcept { return p_.release(); }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept { return a.get() == b.get(); }

 private:
  std::unique_ptr<T, ObjectUnref<T>> p_;
};

using ElementRef = ObjectRef<GstElement>;
using PadRef = ObjectRef<GstPad>;
using BusRef = ObjectRef<GstBus>;
using ClockRef = ObjectRef<GstClock>;

struct CapsUnref {
  void operator()(GstCaps* p) const noexcept { if (p) gst_caps_unref(p); }
};
struct MessageUnref {
  void operator()(GstMessage* p) const noexcept { if (p) gst_message_unref(p); }
};
struct BufferUnref {
  void operator()(GstBuffer* p) const noexcept { if (p) gst_buffer_unref(p); }
};
struct EventUnref {
  void operator()(GstEvent* p) const noexcept { if (p) gst_event_unref(p); }
};
struct QueryUnref {
  void operator()(GstQuery* p) const noexcept { if (p) gst_query_unref(p); }
};
struct SampleUnref {
  void operator()(GstSample* p) const noexcept { if (p) gst_sample_unref(p); }
};
struct ErrorFree {
  void operator()(GError* p) const noexcept { if (p) g_error_free(p); }
};
struct GFree {
  void operator()(void* p) const noexcept { g_free(p); }
};
struct TagListUnref {
  void operator()(GstTagList* p) const noexcept { if (p) gst_tag_list_unref(p); }
};
// A plain GObject that is no GstObject (discoverer, discoverer info).
struct GObjectUnref {
  void operator()(void* p) const noexcept { if (p) g_object_unref(p); }
};
// A list of GstObject references, each owned with the list.
struct ObjectListFree {
  void operator()(GList* p) const noexcept { g_list_free_full(p, gst_object_unref); }
};
// A list of plain GObject references (discoverer stream infos), each owned
// with the list.
struct GObjectListFree {
  void operator()(GList* p) const noexcept { g_list_free_full(p, g_object_unref); }
};
struct StructureFree {
  void operator()(GstStructure* p) const noexcept { if (p) gst_structure_free(p); }
};
struct IteratorFree {
  void operator()(GstIterator* p) const noexcept { if (p) gst_iterator_free(p); }
};

using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using EventPtr = std::unique_ptr<GstEvent, EventUnref>;
using QueryPtr = std::unique_ptr<GstQuery, QueryUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using CharPtr = std::unique_ptr<gchar, GFree>;
using IteratorPtr = std::unique_ptr<GstIterator, IteratorFree>;
using StructurePtr = std::unique_ptr<GstStructure, StructureFree>;
using TagListPtr = std::unique_ptr<GstTagList, TagListUnref>;
using ObjectListPtr = std::unique_ptr<GList, ObjectListFree>;
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct PromiseUnref {
  void operator()(GstPromise* p) const noexcept { if (p) gst_promise_unref(p); }
};
using PromisePtr = std::unique_ptr<GstPromise, PromiseUnref>;
// A boxed value (an SDP message, a WebRTC session description), freed as
// its type `TypeOf()` says.
template <GType (*TypeOf)()>
struct BoxedFree {
  void operator()(void* p) const noexcept { if (p) g_boxed_free(TypeOf(), p); }
};
template <typename T, GType (*TypeOf)()>
using BoxedPtr = std::unique_ptr<T, BoxedFree<TypeOf>>;

// A signal connection that disconnects itself.
class SignalConnection {
 public:
  SignalConnection() noexcept = default;
  SignalConnection(gpointer instance, gulong id) noexcept : instance_(instance), id_(id) {
    if (instance_) g_object_ref(instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& o) noexcept
      : instance_(std::exchange(o.instance_, nullptr)), id_(std::exchange(o.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      instance_ = std::exchange(o.instance_, nullptr);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() noexcept {
    if (instance_) {
      if (id_ && g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
      g_object_unref(instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// A pad probe that removes itself.
class PadProbe {
 public:
  PadProbe() noexcept = default;
  PadProbe(GstPad* pad, gulong id) noexcept : pad_(PadRef::Share(pad)), id_(id) {}
  // Installs `callback` on `pad`; `data` must outlive the probe.
  static PadProbe Add(GstPad* pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer data) noexcept {
    return pad ? PadProbe(pad, gst_pad_add_probe(pad, mask, callback, data, nullptr)) : PadProbe();
  }
  // Installs `callback` on `pad` with `data` owned by the probe: `destroy`
  // frees it once the probe is gone and no callback runs any more.
  static PadProbe AddOwning(GstPad* pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer data,
                            GDestroyNotify destroy) noexcept {
    if (!pad) {
      destroy(data);
      return PadProbe();
    }
    return PadProbe(pad, gst_pad_add_probe(pad, mask, callback, data, destroy));
  }
  PadProbe(const PadProbe&) = delete;
  PadProbe& operator=(const PadProbe&) = delete;
  PadProbe(PadProbe&& o) noexcept : pad_(std::move(o.pad_)), id_(std::exchange(o.id_, 0)) {}
  PadProbe& operator=(PadProbe&& o) noexcept {
    if (this != &o) {
      remove();
      pad_ = std::move(o.pad_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~PadProbe() { remove(); }

  void remove() noexcept {
    if (pad_ && id_) gst_pad_remove_probe(pad_.get(), id_);
    pad_.reset();
    id_ = 0;
  }

 private:
  PadRef pad_;
  gulong id_ = 0;
};

}  // namespace vantora::gst
