// The wizard on this system's own services: virtual devices with their IDs
// and audio pins, the installed MPEG-2 decoders, the sound cards (none is
// fine), the port probe, and a webcam configured end to end.

#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>

#include "dialogs/WizardFixture.h"
#include "platform/MediaPlatform.h"
#include "platform/PortProbe.h"
#include "platform/graph/VideoRenderer.h"
#include "source/SourceCore.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// Covers the order of the rules for finding a stored device again: the ID, then the name, then the
// first entry.
TEST(FindCaptureDeviceIndex, ExactIdWinsElseLastNameElseZero) {
  const std::vector<CaptureDeviceEntry> devices = {
      {"Cam", "id-a"}, {"Other", "id-b"}, {"Cam", "id-c"}, {"Cam", "id-d"}};
  // The ID decides: id-c is at 2, although the last "Cam" is at 3.
  EXPECT_EQ(FindCaptureDeviceIndex(devices, QStringLiteral("Cam"), QStringLiteral("id-c")), 2);
  // With the ID gone, the last of the three devices called "Cam" is taken, at 3.
  EXPECT_EQ(FindCaptureDeviceIndex(devices, QStringLiteral("Cam"), QStringLiteral("gone")), 3);
  EXPECT_EQ(FindCaptureDeviceIndex(devices, QStringLiteral("cam"), QStringLiteral("id-a")), 0);
  // A blank name gives 0 even though id-b exists at 1, so the ID does not count without a name.
  EXPECT_EQ(FindCaptureDeviceIndex(devices, QStringLiteral("  "), QStringLiteral("id-b")), 0);
  // Without an ID the name alone finds the device.
  EXPECT_EQ(FindCaptureDeviceIndex(devices, QStringLiteral("Other"), QString()), 1);
}

// Runs against whatever the machine has, so it pins down the virtual devices and the libav decoder
// by name and lets real cameras and sound cards vary.
TEST(WizardSystemServices, DevicesDecodersMixersAndPorts) {
  InitMediaPlatform();
  ScriptedPrompts prompts;
  const WizardServices s = SystemWizardServices(prompts, {});
  const std::vector<CaptureDeviceEntry> video = s.listDevices(DeviceCategory::VideoInput);
  // Searched by name because real cameras may stand before or after it.
  const auto camera = std::find_if(video.begin(), video.end(),
                                   [](const auto& d) { return d.friendlyName == QLatin1String("Vantora Test Camera"); });
  // Must stop the test, since the iterator is dereferenced next.
  ASSERT_NE(camera, video.end());
  EXPECT_EQ(camera->deviceId, QStringLiteral("vantora:virtual/test-camera"));
  EXPECT_TRUE(s.hasOwnAudioPin(*camera));
  // A device that does not exist has no audio pin, and asking about it must not fail.
  EXPECT_FALSE(s.hasOwnAudioPin({QStringLiteral("Nothing"), QStringLiteral("vantora:none")}));
  EXPECT_EQ(FindCaptureDeviceIndex(video, camera->friendlyName, camera->deviceId), camera - video.begin());
  // The last argument false leaves the virtual devices out. On a machine without cameras the list
  // may be empty and the loop checks nothing.
  const WizardServices real = SystemWizardServices(prompts, {}, false);
  for (const CaptureDeviceEntry& device : real.listDevices(DeviceCategory::VideoInput))
    EXPECT_FALSE(device.deviceId.startsWith(QLatin1String("vantora:virtual/"))) << "virtual devices hidden";

  const auto videoDecoders = s.listDecoders(DecoderKind::Mpeg2Video);
  ASSERT_TRUE(videoDecoders.has_value());
  EXPECT_TRUE(videoDecoders->contains(QStringLiteral("libav MPEG-2 video decoder"))) << videoDecoders->join(';').toStdString();
  const auto audioDecoders = s.listDecoders(DecoderKind::Mpeg2Audio);
  ASSERT_TRUE(audioDecoders.has_value());
  EXPECT_FALSE(audioDecoders->isEmpty());
  // The two kinds must stay apart: the video decoder may not be offered for audio.
  EXPECT_FALSE(audioDecoders->contains(QStringLiteral("libav MPEG-2 video decoder")));

  const std::unique_ptr<AudioMixer> mixer = s.createMixer();
  // Both outcomes are valid: without sound cards even number 0 is refused, and with them the
  // highest valid number is one less than the count.
  if (mixer->MixerCount() == 0) {
    EXPECT_TRUE(mixer->Destinations().empty());
    EXPECT_FALSE(mixer->SelectMixer(0));
  } else {
    EXPECT_TRUE(mixer->SelectMixer(mixer->MixerCount() - 1));
    EXPECT_FALSE(mixer->ProductName().isEmpty());
    EXPECT_EQ(mixer->Destinations().size(), 2u);
  }

  // A port someone listens on is reported as taken, on either address family,
  // as the stream server would find it; a closed one as free.
  for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
    // Each address gets a port of its own, so one round does not depend on the other having
    // released its port.
    const int port = FreePort();
    ASSERT_GT(port, 0);
    QTcpServer holder;
    // A system without IPv6 skips that round; failing on the IPv4 address is a test failure.
    if (!holder.listen(address, static_cast<quint16>(port))) {
      EXPECT_EQ(address, QHostAddress(QHostAddress::LocalHostIPv6)) << "only IPv6 may be missing here";
      continue;
    }
    EXPECT_EQ(s.probePort(port), hr::NS_E_PORT_IN_USE_HTTP) << address.toString().toStdString();
    holder.close();
    // Probing the same port again after closing shows that the listener was the reason for the
    // refusal.
    EXPECT_EQ(s.probePort(port), hr::S_OK) << address.toString().toStdString();
  }
  // Root may open port 80, so the refusal is expected for ordinary users only.
  if (geteuid() != 0) {
    EXPECT_EQ(ProbeListenPort(80), hr::NS_E_NO_PERMISSION_PORT);
  }
}

// Takes the store and the click helpers from the fixture, but not its scripted services.
class WizardOnSystem : public WizardFixture {};

// The wizard is built by hand because Open() would pass the scripted services. It still goes into
// wizard_, which the helpers work on, and its questions still go to the scripted prompts.
TEST_F(WizardOnSystem, WebcamConfiguredWithTheVirtualCamera) {
  InitMediaPlatform();
  wizard_ = std::make_unique<TVantora_Wizard>(nullptr, *store_, SystemWizardServices(prompts_, {}));
  wizard_->show();
  ToDeviceChoice("RadioButton6");
  QComboBox* video = List("ComboBox4");
  const int camera = video->findText(QStringLiteral("Vantora Test Camera"));
  ASSERT_GE(camera, 0);
  // Chosen by its name, since a real camera may be the preselected one.
  video->setCurrentIndex(camera);
  // Well above the low ports, so an ordinary user can pass the broadcast page without being asked
  // about permission.
  C<QSpinBox>("SpinEdit1")->setValue(18080);
  FinishFromDevices();
  EXPECT_EQ(Text(keys::VideoCaptureDeviceID), QStringLiteral("vantora:virtual/test-camera"));
  // Follows from the real pin lookup, which finds audio on the virtual camera.
  EXPECT_TRUE(Bool(keys::AudioPinRendering));
  EXPECT_EQ(Int(keys::BroadcastPort), 18080);

  // What the wizard stored is enough for a capture source to preview.
  wizard_.reset();
  // The wizard is gone by now, so the source can rely only on what is in the store.
  SourceCore core(*store_, prompts_, 1, SourceKind::CaptureDevice);
  core.Init();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Preview");
  // Must stop the test, because the renderer is used in the next line.
  ASSERT_TRUE(core.Renderer());
  // Several frames are awaited, so a single picture does not pass for a running preview.
  EXPECT_TRUE(WaitFor([&] { return core.Renderer()->FrameCount() > 5; }));
  core.ClearTVCardGraph();
}

}  // namespace
}  // namespace vantora::test
