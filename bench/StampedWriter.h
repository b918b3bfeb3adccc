#pragma once

// The tests' writer broadcasting a black 320x240 picture at 25 fps with the
// wall clock's time code drawn into every picture, for benchmarks that read
// a picture's delay at the far end.

#include <gst/gst.h>

#include <cstdio>

#include "TimeCode.h"
#include "platform/GstHandles.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/WriterHarness.h"

namespace vantora::bench {

class StampedWriter {
 public:
  explicit StampedWriter(int port) {
    TASFWriter& w = h_.Writer();
    w.SetPort(port);
    w.SetMaxUsers(20);
    // Its viewers are on this machine: WebRTC offers loopback alone.
    wm::WebrtcNetwork loopback;
    loopback.addresses = {"127.0.0.1"};
    w.SetWebrtcNetwork(loopback);
    wm::WriterBin::Join(w, h_.Graph());
    w.ConfigureFilterUsingProfile(test::TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR"));
    w.RemoveSink(0);
    h_.AddSources({.live = true, .pattern = "black"});
    gst::IteratorPtr it(gst_bin_iterate_sources(h_.Graph()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
      auto* source = GST_ELEMENT(g_value_get_object(&item));
      if (g_str_equal(GST_OBJECT_NAME(gst_element_get_factory(source)), "videotestsrc")) {
        gst::PadRef out = gst::PadRef::Adopt(gst_element_get_static_pad(source, "src"));
        gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_BUFFER, StampTimeCode, nullptr, nullptr);
        // Eight bits per sample, which the time code is drawn in.
        gst::PadRef filterIn = gst::PadRef::Adopt(gst_pad_get_peer(out.get()));
        gst::ElementRef filter = gst::ElementRef::Adopt(filterIn ? gst_pad_get_parent_element(filterIn.get()) : nullptr);
        const gst::CapsPtr i420(gst_caps_from_string("video/x-raw,format=I420,width=320,height=240,framerate=25/1"));
        if (filter) g_object_set(filter.get(), "caps", i420.get(), nullptr);
      }
      g_value_reset(&item);
    }
    g_value_unset(&item);
    if (!h_.Play()) std::fprintf(stderr, "the writer's graph does not play\n");
  }

 private:
  test::WriterHarness h_;
};

}  // namespace vantora::bench
