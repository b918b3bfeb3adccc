#pragma once

// The catalog of stored values: every path the system reads or writes, with
// the system's own spellings ("BrodcastPort", "SaveBrodcast",
// "BroadCastSettings") that stored configurations and session files rely on.
// Defaults are not kept here: settings/ holds the typed records that read
// and write these values, each default declared once there.

#include <QLatin1StringView>
#include <QString>

namespace vantora::keys {

using Key = QLatin1StringView;

// Values at the root, common to all sources.
inline constexpr Key Country{"Country"};
inline constexpr Key AlwaysOnTop{"AlwaysOnTop"};
inline constexpr Key MinimizeSystray{"MinimizeSystray"};
inline constexpr Key MinimizeMessage{"MinimizeMessage"};
inline constexpr Key UsedSkin{"UsedSkin"};
inline constexpr Key LogFile{"LogFile"};
inline constexpr Key TS{"TS"};
inline constexpr Key GuiLanguage{"GUI Language"};
inline constexpr Key DisplaySettings{"DisplaySettings"};
inline constexpr Key MsiDriverCountry{"CommonSettings\\MSI_Driver_Country"};
// Hides the built-in virtual devices from the device lists.
inline constexpr Key VirtualDevices{"VirtualDevices"};
// The remote control interface: off unless switched on, and where it listens.
inline constexpr Key ControlEnabled{"Control\\Enabled"};
inline constexpr Key ControlHost{"Control\\Host"};
inline constexpr Key ControlPort{"Control\\Port"};

// The working session: at most this many sources, numbered from 1.
inline constexpr int MaxMediaSources = 2;
inline constexpr Key Session{"Session"};
inline constexpr Key MediaSourceCount{"Session\\MediaSourceCount"};

// "Session\MediaSource" + N: the key below which source N keeps its values.
inline QString SourceKey(int sourceNumber) {
  return QStringLiteral("Session\\MediaSource") + QString::number(sourceNumber);
}

// "Secrets\MediaSource" + N: source N's secrets. They live outside "Session",
// which every run deletes at its end, so a restarted run on a loaded session
// finds them.
inline QString SecretsKey(int sourceNumber) {
  return QStringLiteral("Secrets\\MediaSource") + QString::number(sourceNumber);
}

// Per-source paths, relative to the source key: kind of source.
inline constexpr Key MediaSourceType{"\\MediaSourceType"};
inline constexpr Key MediaSourceFile{"\\MediaSourceFile"};

// Per-source: the folder "Settings".
inline constexpr Key DeviceName{"\\Settings\\DeviceName"};
inline constexpr Key Brightness{"\\Settings\\Brightness"};
inline constexpr Key Contrast{"\\Settings\\Contrast"};
inline constexpr Key Saturation{"\\Settings\\Saturation"};
inline constexpr Key Hue{"\\Settings\\Hue"};
inline constexpr Key Sharpness{"\\Settings\\Sharpness"};
inline constexpr Key Soundlevel{"\\Settings\\Soundlevel"};
inline constexpr Key SoundMute{"\\Settings\\SoundMute"};
inline constexpr Key AudioPinRendering{"\\Settings\\AudioPin_Rendering"};
inline constexpr Key RenderAudio{"\\Settings\\Render_Audio"};
inline constexpr Key StreamRenderAudio{"\\Settings\\StreamRenderAudio"};
inline constexpr Key AudioClock{"\\Settings\\AudioClock"};
inline constexpr Key RecAudioClock{"\\Settings\\RecAudioClock"};
inline constexpr Key RenderAudioClock{"\\Settings\\RenderAudioClock"};
inline constexpr Key Resolution{"\\Settings\\Resolution"};
inline constexpr Key ResolutionS{"\\Settings\\ResolutionS"};
inline constexpr Key PutChannelScan{"\\Settings\\PutChannelScan"};
inline constexpr Key ReInitSound{"\\Settings\\ReInitSound"};
inline constexpr Key MsiDriverBug{"\\Settings\\MSI_Driver_BUG"};
inline constexpr Key CrossbarComposite{"\\Settings\\Crossbar_Composite"};
inline constexpr Key CrossbarSvideo{"\\Settings\\Crossbar_Svideo"};
inline constexpr Key TVCardType{"\\Settings\\TVCardType"};
inline constexpr Key PlaybackSoundInput{"\\Settings\\PlaybackSound\\SoundInput"};
inline constexpr Key IsConfigured{"\\Settings\\IsConfigured"};
inline constexpr Key VMR{"\\Settings\\VMR"};
inline constexpr Key Overlay{"\\Settings\\Overlay"};
inline constexpr Key DirectXSound{"\\Settings\\DirectX_Sound"};

// Per-source: the folder "TV_Tuner_Settings" (device choice).
inline constexpr Key VideoCaptureDeviceName{"\\TV_Tuner_Settings\\VideoCapture\\DeviceName"};
inline constexpr Key VideoCaptureDeviceID{"\\TV_Tuner_Settings\\VideoCapture\\DeviceID"};
inline constexpr Key AudioCapture{"\\TV_Tuner_Settings\\Audio_Capture"};
inline constexpr Key AudioCaptureName{"\\TV_Tuner_Settings\\Audio_Capture_Name"};
inline constexpr Key StreamRendering{"\\TV_Tuner_Settings\\StreamRendering"};

// Per-source: the folder "ChannelSettings" (tuner).
inline constexpr Key VideoInput{"\\ChannelSettings\\VideoInput"};
inline constexpr Key ChannelSoundInput{"\\ChannelSettings\\SoundInput"};
inline constexpr Key VideoStandard{"\\ChannelSettings\\VideoStandard"};
inline constexpr Key ChannelNo{"\\ChannelSettings\\ChannelNo"};
inline constexpr Key TVInput{"\\ChannelSettings\\TVInput"};

// Per-source: the folder "MPEG_Hardware".
inline constexpr Key MpegDisabled{"\\MPEG_Hardware\\Disabled"};
inline constexpr Key MPEGType{"\\MPEG_Hardware\\MPEGType"};
inline constexpr Key ForcePreview{"\\MPEG_Hardware\\Force_Preview"};
inline constexpr Key ForceTVStandard{"\\MPEG_Hardware\\Force_TV_Standard"};
inline constexpr Key MpegTVStandard{"\\MPEG_Hardware\\TV_Standard"};
inline constexpr Key MpegEncoder{"\\MPEG_Hardware\\MPEG_ENCODER"};
inline constexpr Key VideoDecoder{"\\MPEG_Hardware\\Video_Decoder"};
inline constexpr Key AudioDecoder{"\\MPEG_Hardware\\Audio_Decoder"};

// Per-source: the relay of the browser stream to an Icecast server. The
// password is a secret: it lives below the source's secrets key, never below
// "Session", and session files never carry it.
inline constexpr Key RelayEnabled{"\\Relay\\Enabled"};
inline constexpr Key RelayServer{"\\Relay\\Server"};
inline constexpr Key RelayPort{"\\Relay\\Port"};
inline constexpr Key RelayMount{"\\Relay\\Mount"};
inline constexpr Key RelayUser{"\\Relay\\User"};
inline constexpr Key RelayPassword{"\\Relay\\Password"};
inline constexpr Key RelayPublic{"\\Relay\\Public"};
// Per-source: the push of the H.264 stream to an RTMP server. The stream
// key is a secret like the relay's password: below the source's secrets
// key, never below "Session", never in session files.
inline constexpr Key RtmpEnabled{"\\Rtmp\\Enabled"};
inline constexpr Key RtmpServer{"\\Rtmp\\Server"};
inline constexpr Key RtmpStreamKey{"\\Rtmp\\StreamKey"};
// Per-source: the STUN server WebRTC viewers outside the LAN need.
inline constexpr Key WebrtcStunServer{"\\WebRTC\\StunServer"};
// Per-source: the addresses and interfaces WebRTC viewers are offered, and
// whether the LAN's router may be asked to forward ports to them.
inline constexpr Key WebrtcAddresses{"\\WebRTC\\Addresses"};
inline constexpr Key WebrtcPortMapping{"\\WebRTC\\PortMapping"};
// Per-source: the folder "BroadcastSettings". Readers and writers append the
// folder and then the value name to the source key.
inline constexpr Key BroadcastSettings{"\\BroadcastSettings"};
inline constexpr Key Preset{"\\Preset"};
inline constexpr Key Customize{"\\Customize"};
inline constexpr Key StreamType{"\\StreamType"};
inline constexpr Key TVEncode{"\\TVEncode"};
inline constexpr Key VideoFrameSize{"\\VideoFrameSize"};
inline constexpr Key VideoFrameSizeTXT{"\\VideoFrameSizeTXT"};
inline constexpr Key VideoBitrate{"\\VideoBitrate"};
inline constexpr Key AudioBitrate{"\\AudioBitrate"};
inline constexpr Key VideoCodecName{"\\VideoCodecName"};
inline constexpr Key AudioCodecName{"\\AudioCodecName"};
inline constexpr Key AudioCodecFormat{"\\AudioCodecFormat"};
inline constexpr Key Quality{"\\Quality"};
inline constexpr Key FrameRate{"\\FrameRate"};
inline constexpr Key BrodcastPort{"\\BrodcastPort"};
inline constexpr Key MaxClients{"\\MaxClients"};
inline constexpr Key SaveBrodcast{"\\SaveBrodcast"};
// The saved file goes on in a new part after this many minutes or
// megabytes; 0 never.
inline constexpr Key SplitMinutes{"\\SplitMinutes"};
inline constexpr Key SplitMegabytes{"\\SplitMegabytes"};
inline constexpr Key BroadcastFolder{"\\BroadcastFolder"};
inline constexpr Key DisablePreview{"\\DisablePreview"};
inline constexpr Key Title{"\\Title"};
inline constexpr Key Author{"\\Author"};
inline constexpr Key Copyright{"\\Copyright"};
inline constexpr Key Description{"\\Description"};
// Spelled in one piece, relative to the source key.
inline constexpr Key FilenameMode{"\\BroadCastSettings\\FilenameMode"};
// The wizard spells these four in one piece.
inline constexpr Key BroadcastPreset{"\\BroadcastSettings\\Preset"};
inline constexpr Key BroadcastTitle{"\\BroadcastSettings\\Title"};
inline constexpr Key BroadcastPort{"\\BroadcastSettings\\BrodcastPort"};
inline constexpr Key BroadcastFolderPath{"\\BroadcastSettings\\BroadcastFolder"};

// Source key + "\BroadcastSettings" + value name.
inline QString BroadcastKey(int sourceNumber, Key value) {
  return SourceKey(sourceNumber) + BroadcastSettings + value;
}

// Wizard mixer values below the fixed root folder "Device0".
inline constexpr Key Device0{"Device0"};
inline constexpr Key PlaybackSoundMixer{"\\Settings\\PlaybackSound\\Mixer"};
inline constexpr Key PlaybackSoundDestination{"\\Settings\\PlaybackSound\\Destination"};
inline constexpr Key PlaybackSoundSoundInput{"\\Settings\\PlaybackSound\\SoundInput"};

inline QString Device0Key(Key value) { return QString(Device0) + value; }

}  // namespace vantora::keys
