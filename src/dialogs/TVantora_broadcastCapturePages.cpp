// The capture-device mode's three tabs, with their captions, hints, lists
// and ranges.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/Countries.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/TVantora_broadcast.h"

namespace vantora {
namespace {

using dialog::Caption;
using dialog::Named;

// The row's own caption says which device a button belongs to, as all of them show the same text.
// The object name is what tells them apart, so each call needs a different one.
QPushButton* SettingsButton(const char* name) {
  auto* button = Named(new QPushButton(QStringLiteral("Settings")), name);
  button->setToolTip(QStringLiteral("Settings"));
  return button;
}

// Read-only, so the text can only come from code; the box reports which device is in use and is no
// place to choose one. The 260 pixel minimum keeps long driver names readable and stops the column
// from collapsing while the box is empty.
QLineEdit* NameBox(const char* name) {
  auto* box = Named(new QLineEdit, name);
  box->setReadOnly(true);
  box->setMinimumWidth(260);
  return box;
}

// Sorted by height, then by width, and added to ResolutionList in this order, so a position here
// is also the row in the list: 640x480 is row 16, counted from 0. A new size in the middle moves
// the rows after it.
const char* const kResolutions[] = {"160x120", "176x120", "180x120", "160x144", "176x144", "192x144", "320x240",
                                    "352x240", "360x240", "352x288", "360x288", "384x288", "512x384", "352x480",
                                    "384x480", "480x480", "640x480", "704x480", "720x480", "352x576", "360x576",
                                    "384x576", "480x576", "704x576", "720x576", "768x576"};

// BuildTvCardPage preselects one of these by its exact text, so renaming "Hauppauge PVR 350" here
// means changing it there as well.
const char* const kEncoderCards[] = {
    "Generic TV Card with MPEG HW Encoder", "Generic Conexant BlackBird TV Card", "Generic Conexant Falcon TV Card",
    "Generic TV Card with WIS GO7007SB Chip", "ATI Theater 550 PRO", "ATI Theater 650 PRO (analog)",
    "ATI TV Wonder Elite", "Hauppauge HVR 1300 (analog)", "Hauppauge PVR 150", "Hauppauge PVR 250",
    "Hauppauge PVR 350", "Hauppauge PVR 500", "Hauppauge PVR USB2", "Leadtek WinFast PVR2000",
    "Lifeview TV Walker", "MSI Theater 550 PRO", "Plextor ConvertX PX-M402U", "Plextor ConvertX PX-TV402U",
    "PowerColor Theater 550 PRO", "Sapphire Theatrix 550", "Visiontek Xtasy Theater 550"};

}  // namespace

// The widgets are created without a parent. Adding them to the grid hands them to the group, and
// adding the group to the page layout hands it to the page, so Qt deletes them with the page and
// the members are plain pointers for later access. A control created here but left out of the grid
// would have no owner. The device lists and name boxes stay empty in this function.
void TVantora_broadcast::BuildCaptureDevicePage(QWidget* page) {
  auto* group = new QGroupBox(QStringLiteral("Capture Device Driver Settings"));
  VideoCaptureList = Named(new QComboBox, "VideoCaptureList");
  // Reserves room for about 30 characters, so the list has a useful width even before it has
  // entries.
  VideoCaptureList->setMinimumContentsLength(30);
  TunerEdit = NameBox("TunerEdit");
  TvAudioEdit = NameBox("TvAudioEdit");
  CrossbarEdit = NameBox("CrossbarEdit");
  EncoderEdit = NameBox("EncoderEdit");
  // Kept in a member, unlike the other captions of this grid, so that code outside this function
  // can reach the whole encoder row: label, box and button.
  EncoderLabel = Caption("MPEG Hardware Encoder :");
  VideoCaptureSettingsButton = SettingsButton("VideoCaptureSettingsButton");
  TunerSettingsButton = SettingsButton("TunerSettingsButton");
  TvAudioSettingsButton = SettingsButton("TvAudioSettingsButton");
  CrossbarSettingsButton = SettingsButton("CrossbarSettingsButton");
  EncoderSettingsButton = SettingsButton("EncoderSettingsButton");
  AudioCaptureList = Named(new QComboBox, "AudioCaptureList");
  AudioRenderList = Named(new QComboBox, "AudioRenderList");
  // The three check boxes are independent as far as Qt is concerned: nothing here groups them, so
  // ticking one does not clear another.
  PciAudioCheck =
      Named(new QCheckBox(QStringLiteral("Use TV Card Audio Output through the PCI-bus (instead of Line IN)")),
            "PciAudioCheck");
  PciAudioCheck->setToolTip(QStringLiteral(
      "This feature will work only for TV Cards that are processing the sound through the PCI-bus or USB. The sound "
      "will be processed by the TV Card WDM Driver and directed to the WAVE output of the sound card and you won`t "
      "need the loop back cable to the sound card."));
  CaptureSourceAudioCheck = Named(
      new QCheckBox(QStringLiteral("Render TV Audio through Audio Capture Source (for some USB Cards)")),
      "CaptureSourceAudioCheck");
  RenderDeviceAudioCheck =
      Named(new QCheckBox(QStringLiteral("Render TV Audio through Audio Rendering Device")), "RenderDeviceAudioCheck");

  // Column 0 holds captions, column 1 the boxes and column 2 the Settings buttons. The two audio
  // lists have no such button and span columns 1 and 2, and the check boxes span all three, so the
  // right edges line up.
  auto* g = new QGridLayout(group);
  g->addWidget(Caption("Video Capture :"), 0, 0);
  g->addWidget(VideoCaptureList, 0, 1);
  g->addWidget(VideoCaptureSettingsButton, 0, 2);
  g->addWidget(Caption("Tv Tuner :"), 1, 0);
  g->addWidget(TunerEdit, 1, 1);
  g->addWidget(TunerSettingsButton, 1, 2);
  g->addWidget(Caption("Tv Audio :"), 2, 0);
  g->addWidget(TvAudioEdit, 2, 1);
  g->addWidget(TvAudioSettingsButton, 2, 2);
  g->addWidget(Caption("Tv Crossbar :"), 3, 0);
  g->addWidget(CrossbarEdit, 3, 1);
  g->addWidget(CrossbarSettingsButton, 3, 2);
  g->addWidget(EncoderLabel, 4, 0);
  g->addWidget(EncoderEdit, 4, 1);
  g->addWidget(EncoderSettingsButton, 4, 2);
  g->addWidget(Caption("Audio Capture :"), 5, 0);
  g->addWidget(AudioCaptureList, 5, 1, 1, 2);
  g->addWidget(Caption("Audio Rendering  Device:"), 6, 0);
  g->addWidget(AudioRenderList, 6, 1, 1, 2);
  g->addWidget(PciAudioCheck, 7, 0, 1, 3);
  g->addWidget(CaptureSourceAudioCheck, 8, 0, 1, 3);
  g->addWidget(RenderDeviceAudioCheck, 9, 0, 1, 3);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  // Takes up the spare height. The pages of a tab widget share one size, so without it the group
  // would be stretched whenever another tab is taller.
  layout->addStretch();
}

// Each image level gets one column: name, slider and value label, tied together by the index k.
// That index is also the position in ImageSliders and ImageLabels, so code using those arrays
// relies on the order of the hints below.
void TVantora_broadcast::BuildImageSoundPage(QWidget* page) {
  auto* image = new QGroupBox(QStringLiteral("Image Settings"));
  auto* i = new QGridLayout(image);
  // The order fixes the meaning of each index: 0 is Brightness and 4 is Sharpness. The loop count,
  // the two member arrays and the five-column spans further down must change along with this list.
  const char* const hints[] = {"Brightness", "Contrast", "Saturation", "Hue", "Sharpness"};
  for (int k = 0; k < 5; ++k) {
    QSlider* slider = new QSlider(Qt::Vertical);
    slider->setObjectName(QStringLiteral("ImageSlider%1").arg(k));
    // Position and stored level both fit 0 to 255, as one is 255 minus the other: a stored level
    // of 200 belongs to position 55, and position 0 to level 255.
    slider->setRange(0, 255);
    // 255 divided by 15 is 17, so the ticks fall evenly and the last one lands exactly on the end
    // of the range.
    slider->setTickInterval(15);
    slider->setTickPosition(QSlider::TicksBothSides);
    // 0 at the top, as the levels are stored as 255 - position.
    slider->setInvertedAppearance(true);
    slider->setMinimumHeight(150);
    slider->setToolTip(QString::fromLatin1(hints[k]));
    // Matches the slider's initial position of 0. Nothing in this function links the two, so the
    // text follows the slider only through code that sets it.
    QLabel* value = new QLabel(QStringLiteral("0"));
    value->setObjectName(QStringLiteral("ImageLabel%1").arg(k));
    value->setAlignment(Qt::AlignCenter);
    ImageSliders[static_cast<std::size_t>(k)] = slider;
    ImageLabels[static_cast<std::size_t>(k)] = value;
    QLabel* name = new QLabel(QString::fromLatin1(hints[k]));
    name->setAlignment(Qt::AlignCenter);
    i->addWidget(name, 0, k);
    // The alignment keeps the slider at its natural width in the middle of the column, where it
    // would otherwise be given the full cell.
    i->addWidget(slider, 1, k, Qt::AlignHCenter);
    i->addWidget(value, 2, k);
  }
  DefaultSettingsButton = Named(new QPushButton(QStringLiteral("Default Settings")), "DefaultSettingsButton");
  i->addWidget(DefaultSettingsButton, 3, 0, 1, 5);
  ResolutionList = Named(new QComboBox, "ResolutionList");
  for (const char* r : kResolutions) ResolutionList->addItem(QString::fromLatin1(r));
  ResolutionList->setToolTip(QStringLiteral("Choose the preview resolution   ( the recommended is 640x480)"));
  // Three columns for the caption and two for the list add up to the five slider columns above.
  i->addWidget(Caption("Preview Resolution :"), 4, 0, 1, 3);
  i->addWidget(ResolutionList, 4, 3, 1, 2);

  auto* sound = new QGroupBox(QStringLiteral("Sound Level"));
  SoundSlider = Named(new QSlider(Qt::Vertical), "SoundSlider");
  // The sound scale ends at 150, not at 255 like the image sliders, so conversions between
  // position and level cannot be shared between them.
  SoundSlider->setRange(0, 150);
  // Puts 0 at the top and 150 at the bottom, the same direction as the image sliders. Qt's default
  // for a vertical slider is the reverse.
  SoundSlider->setInvertedAppearance(true);
  SoundSlider->setMinimumHeight(150);
  SoundSlider->setToolTip(QStringLiteral("Sound Volume"));
  SoundLabel = Named(new QLabel(QStringLiteral("0")), "SoundLabel");
  SoundLabel->setAlignment(Qt::AlignCenter);
  auto* s = new QVBoxLayout(sound);
  s->addWidget(SoundSlider, 0, Qt::AlignHCenter);
  s->addWidget(SoundLabel);
  s->addStretch();

  auto* layout = new QHBoxLayout(page);
  layout->addWidget(image);
  layout->addWidget(sound);
}

// Builds three groups: device input and channel side by side, and the MPEG encoder group below
// them across the full width. The country and decoder lists are created empty, while the fixed
// lists get their rows here.
void TVantora_broadcast::BuildTvCardPage(QWidget* page) {
  auto* input = new QGroupBox(QStringLiteral("Device Input Settings"));
  VideoInputList = Named(new QComboBox, "VideoInputList");
  // The rows are known by position: 0 is the tuner, 1 composite and 2 S-Video. Append new inputs
  // at the end, or indices held elsewhere would point to a different input.
  VideoInputList->addItems({QStringLiteral("TV Tuner"), QStringLiteral("Composite"), QStringLiteral("S-Video")});
  SoundInputList = Named(new QComboBox, "SoundInputList");
  SoundInputList->addItems(
      {QStringLiteral("Tuner In"), QStringLiteral("Line In 1"), QStringLiteral("Line In 2"), QStringLiteral("Line In 3")});
  VideoStandardList = Named(new QComboBox, "VideoStandardList");
  // Row k is video standard k, so the list's current index can serve directly as the number passed
  // to VideoStandardName.
  for (int k = 0; k < VideoStandardCount; ++k) VideoStandardList->addItem(VideoStandardName(k));
  MoreInputSettingsButton = Named(new QPushButton(QStringLiteral("More Settings...")), "MoreInputSettingsButton");
  MoreInputSettingsButton->setToolTip(QStringLiteral("More Device Input Settings"));
  auto* in = new QGridLayout(input);
  in->addWidget(Caption("Video Input :"), 0, 0);
  in->addWidget(VideoInputList, 0, 1);
  in->addWidget(Caption("Sound Input :"), 1, 0);
  in->addWidget(SoundInputList, 1, 1);
  in->addWidget(Caption("Video Standard :"), 2, 0);
  in->addWidget(VideoStandardList, 2, 1);
  in->addWidget(MoreInputSettingsButton, 3, 1);

  auto* channel = new QGroupBox(QStringLiteral("Channel Settings"));
  ChannelEdit = Named(new QSpinBox, "ChannelEdit");
  // The spin box clamps to this range, so a value of 0 set from code becomes 1 and 400 becomes
  // 368.
  ChannelEdit->setRange(1, 368);
  ChannelEdit->setValue(1);
  TVInputList = Named(new QComboBox, "TVInputList");
  TVInputList->addItems({QStringLiteral("Cable"), QStringLiteral("Air")});
  CountryList = Named(new QComboBox, "CountryList");
  AltFrequencyCheck = Named(
      new QCheckBox(QStringLiteral("Use alternative channel frequency setting\n( for some TV Cards)")), "AltFrequencyCheck");
  MoreTunerSettingsButton = Named(new QPushButton(QStringLiteral("More Settings")), "MoreTunerSettingsButton");
  MoreTunerSettingsButton->setToolTip(QStringLiteral("More TV Tuner Settings"));
  auto* ch = new QGridLayout(channel);
  ch->addWidget(Caption("Channel Number:"), 0, 0);
  ch->addWidget(ChannelEdit, 0, 1);
  ch->addWidget(Caption("TV Input:"), 1, 0);
  ch->addWidget(TVInputList, 1, 1);
  ch->addWidget(Caption("Country :"), 2, 0);
  ch->addWidget(CountryList, 2, 1);
  ch->addWidget(AltFrequencyCheck, 3, 0, 1, 2);
  ch->addWidget(MoreTunerSettingsButton, 4, 1);

  EncoderGroup = Named(new QGroupBox(QStringLiteral("Capture Device with MPEG Hardware Encoder")), "EncoderGroup");
  CardTypeList = Named(new QComboBox, "CardTypeList");
  for (const char* card : kEncoderCards) CardTypeList->addItem(QString::fromLatin1(card));
  // On a list that is not editable this selects the row with the same text, here row 10. If no row
  // matched, the selection would silently stay on the first card.
  CardTypeList->setCurrentText(QStringLiteral("Hauppauge PVR 350"));
  LivePreviewCheck = Named(
      new QCheckBox(QStringLiteral("Use LIVE Preview Mode, if available. (bypass MPEG hardware encoder)")),
      "LivePreviewCheck");
  LivePreviewCheck->setToolTip(QStringLiteral(
      "Some TV Cards have support for LIVE Preview. \nIn this case the MPEG Hardware Encoder is bypassed and you "
      "have a live display."));
  VideoDecoderList = Named(new QComboBox, "VideoDecoderList");
  AudioDecoderList = Named(new QComboBox, "AudioDecoderList");
  auto* e = new QGridLayout(EncoderGroup);
  e->addWidget(Caption("TV Card Type :"), 0, 0);
  e->addWidget(CardTypeList, 0, 1);
  e->addWidget(LivePreviewCheck, 1, 0, 1, 2);
  e->addWidget(Caption("MPEG Video Decoder :"), 2, 0);
  e->addWidget(VideoDecoderList, 2, 1);
  e->addWidget(Caption("MPEG Audio Decoder :"), 3, 0);
  e->addWidget(AudioDecoderList, 3, 1);

  // Created without a parent; addLayout below makes it part of the page layout, which then owns
  // it.
  auto* top = new QHBoxLayout;
  top->addWidget(input);
  top->addWidget(channel);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top);
  layout->addWidget(EncoderGroup);
}

}  // namespace vantora
