// The capture-device mode: loading the device lists and stored values, the
// live rules that drive the running device while the user moves the
// controls, the change marking that tells the opener to re-create the graph,
// and saving. Programmatic selections are made with signals blocked. The
// inputs and the standard are shown as the device has them, "Cancel" puts
// back what the device did at opening and "Save" applies every saved value,
// so the dialog and the device never disagree.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <exception>
#include <vector>

#include "capture/CaptureGraph.h"
#include "capture/PreviewFormat.h"
#include "common/Countries.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "dialogs/CaptureDeviceState.h"
#include "dialogs/FilterPropertyPage.h"
#include "dialogs/TVantora_broadcast.h"
#include "presets/WizardCards.h"
#include "settings/CaptureDeviceSettings.h"
#include "settings/SourceSound.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "source/VolumeLevel.h"

namespace vantora {
namespace {

// Tab positions inside PageControl. ShowCapturePages shows the whole span from the first to the
// last, so these three pages must stay next to each other.
constexpr int kCaptureDevicePage = 2;
constexpr int kImageSoundPage = 3;
constexpr int kTvCardPage = 4;
// Compared with the card list's text as a whole, so it has to match that entry character for
// character; otherwise DeviceListClicked takes its other branch.
const QString kHvr1300 = QStringLiteral("Hauppauge HVR 1300 (analog)");

// Slider order: brightness, contrast, saturation, hue, sharpness.
constexpr ProcAmpProperty kImageProperties[] = {ProcAmpProperty::Brightness, ProcAmpProperty::Contrast,
                                                ProcAmpProperty::Saturation, ProcAmpProperty::Hue,
                                                ProcAmpProperty::Sharpness};

// An index outside the list clears the selection instead of failing: a stored 4 in a list of three
// entries gives -1. The change rules do not run, so a caller that needs one calls it itself.
void Select(QComboBox* list, int index) {
  const QSignalBlocker quiet(list);
  list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void Check(QCheckBox* box, bool on) {
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

// Qt selects the first entry when items enter an empty combo box, hence the final reset to -1.
// Until a caller selects a row, the list counts as having no choice.
void Fill(QComboBox* list, const QStringList& items) {
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(items);
  list->setCurrentIndex(-1);
}

// Row i is device i. The loaders and the save rely on this when they use a row as a device index.
QStringList DeviceNames(const DeviceList& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << list.FriendlyName(i);
  return names;
}

}  // namespace

void TVantora_broadcast::ConnectCaptureControls() {
  for (QComboBox* list : {VideoCaptureList, AudioCaptureList, AudioRenderList}) {
    // This signal also fires for selections made in code, unless they are blocked, while activated
    // fires only for the user's own pick, even of the row already selected.
    connect(list, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::MarkChanged);
    connect(list, &QComboBox::activated, this, &TVantora_broadcast::DeviceListClicked);
  }
  connect(ResolutionList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::MarkChanged);
  for (QComboBox* list : {CardTypeList, VideoDecoderList, AudioDecoderList})
    connect(list, &QComboBox::activated, this, &TVantora_broadcast::DeviceListClicked);
  connect(LivePreviewCheck, &QCheckBox::clicked, this, &TVantora_broadcast::DeviceListClicked);
  for (QCheckBox* box : {PciAudioCheck, CaptureSourceAudioCheck, RenderDeviceAudioCheck})
    connect(box, &QCheckBox::clicked, this, [this, box] { AudioBoxClicked(box); });
  // Unblocked setValue calls reach the amplifier through this connection as well;
  // DefaultSettingsClick depends on that.
  for (int k = 0; k < 5; ++k)
    connect(ImageSliders[static_cast<std::size_t>(k)], &QSlider::valueChanged, this,
            [this, k] { ImageSliderChanged(k); });
  connect(DefaultSettingsButton, &QPushButton::clicked, this, &TVantora_broadcast::DefaultSettingsClick);
  connect(SoundSlider, &QSlider::valueChanged, this, &TVantora_broadcast::SoundSliderChanged);
  connect(VideoInputList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::VideoInputChanged);
  connect(SoundInputList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::SoundInputChanged);
  connect(VideoStandardList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::VideoStandardChanged);
  // A new country or input only adjusts the channel range. The tuner receives both with the next
  // run of ChannelChanged.
  connect(CountryList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::ChannelRangeChanged);
  connect(TVInputList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::ChannelRangeChanged);
  connect(ChannelEdit, &QSpinBox::valueChanged, this, &TVantora_broadcast::ChannelChanged);
  connect(VideoCaptureSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.CaptureFilter); });
  connect(TunerSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.TunerFilter); });
  connect(TvAudioSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.TVAudioFilter); });
  connect(CrossbarSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.CrossbarFilter); });
  connect(EncoderSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.EncoderFilter); });
  connect(MoreInputSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.CaptureFilter); });
  connect(MoreTunerSettingsButton, &QPushButton::clicked, this, [this] { ShowFilterProperties(TVCard.TunerFilter); });
}

// Runs the loaders in a fixed order. Several of them drive the device, not just the controls, and
// loading_ stays set throughout so that none of this counts as a change by the user.
void TVantora_broadcast::ShowCaptureMode() {
  loading_ = true;
  // Must come before the loaders, which change the image, volume and channel; a later reading
  // would make RestoreCaptureDevice put back the loaded values instead of the earlier ones.
  opened_ = CaptureDeviceState::Read(TVCard);
  captureSettings_ = ReadCaptureDeviceSettings(inifile, SourceNumber);
  // A reference, so corrections made by the loaders end up in captureSettings_, the copy that
  // saving starts from.
  CaptureDeviceSettings& device = captureSettings_;
  ShowCapturePages();
  LoadVideoDevices(device);
  ShowDeviceFilters();
  LoadEncoderDevice(device);
  LoadCaptureLists(device);
  Select(ResolutionList, device.resolution);
  LoadImageSettings(device);
  {
    const QSignalBlocker quiet(SoundSlider);
    SoundSlider->setValue(SoundPosition);
  }
  // Called directly because the slider's signal was blocked. It also reads the position back, so
  // SoundPosition ends up within the slider's range.
  SoundSliderChanged();
  LoadTunerSettings(device);
  // Has to follow LoadCaptureLists: switching the live preview on replaces the audio boxes that
  // were set there.
  if (TVCard.HasMpegEncoder) LoadEncoderCard(device);
  loading_ = false;
}

void TVantora_broadcast::ShowCapturePages() {
  for (int page = 0; page < PageControl->count(); ++page)
    PageControl->setTabVisible(page, page >= kCaptureDevicePage && page <= kTvCardPage);
  PageControl->setCurrentIndex(kCaptureDevicePage);
  setWindowTitle(QStringLiteral("Capture Device Settings - Media Source ") + QString::number(SourceNumber));
  // Tab visibility is more than display: SaveCaptureSettings checks it to decide which values to
  // write, so hiding this page also protects the stored tuner values.
  if (!TVCard.Tuner) PageControl->setTabVisible(kTvCardPage, false);
}

void TVantora_broadcast::LoadVideoDevices(const CaptureDeviceSettings& device) {
  try {
    // SaveCaptureSettings builds its list with the same category and the same virtual-device flag,
    // which is what makes the row chosen here point to the same entry there.
    const DeviceList video(DeviceCategory::VideoInput, device.virtualDevices);
    Fill(VideoCaptureList, DeviceNames(video));
    Select(VideoCaptureList,
           FindCaptureDeviceIndex(device.videoDeviceName, device.videoDeviceId, device.virtualDevices));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - CaptureDevice Combo6 failed."));
  }
}

void TVantora_broadcast::ShowDeviceFilters() {
  // Holds pointers to the filters, so the table takes no additional references to them.
  const std::pair<const FilterPtr*, std::pair<QLineEdit*, QPushButton*>> named[] = {
      {&TVCard.TunerFilter, {TunerEdit, TunerSettingsButton}},
      {&TVCard.TVAudioFilter, {TvAudioEdit, TvAudioSettingsButton}},
      {&TVCard.CrossbarFilter, {CrossbarEdit, CrossbarSettingsButton}}};
  // A "Settings" button that would open an empty page is disabled.
  for (const auto& [filter, controls] : named) {
    controls.first->setText(*filter ? (*filter)->DefaultName() : QString());
    controls.second->setEnabled(FilterPropertyPage::HasPage(*filter));
  }
  VideoCaptureSettingsButton->setEnabled(FilterPropertyPage::HasPage(TVCard.CaptureFilter));
  for (QWidget* w : std::initializer_list<QWidget*>{EncoderEdit, EncoderLabel}) w->setEnabled(TVCard.HasMpegEncoder);
  EncoderSettingsButton->setEnabled(TVCard.HasMpegEncoder && FilterPropertyPage::HasPage(TVCard.EncoderFilter));
  EncoderGroup->setVisible(TVCard.HasMpegEncoder);
}

// Runs after ShowDeviceFilters, because it may disable the encoder controls which that method has
// just enabled.
void TVantora_broadcast::LoadEncoderDevice(CaptureDeviceSettings& device) {
  try {
    // Cards of this family are looked up in the multiplexer category, all others in the encoder
    // category. The stored index counts within the category chosen here.
    const DeviceList encoders(TVCard.FamilyAti550 ? DeviceCategory::KsMultiplexer : DeviceCategory::KsEncoder,
                              device.virtualDevices);
    // A negative index means no usable choice is stored. The correction goes both to the store and
    // to the loaded copy, so the two stay equal and the name lookup below uses the corrected
    // value.
    if (device.mpegEncoder < 0) {
      WriteDeviceCorrection(inifile, SourceNumber, DeviceCorrection::MpegEncoderFirst);
      ApplyDeviceCorrection(device, DeviceCorrection::MpegEncoderFirst);
    }
    EncoderEdit->setText(encoders.FriendlyName(device.mpegEncoder));
    // A blank name means the index leads to no nameable encoder, so the name, its label and its
    // button are all turned off.
    if (EncoderEdit->text().trimmed().isEmpty())
      for (QWidget* w : std::initializer_list<QWidget*>{EncoderEdit, EncoderSettingsButton, EncoderLabel})
        w->setEnabled(false);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Encoder device list failed."));
  }
}

void TVantora_broadcast::LoadTunerSettings(const CaptureDeviceSettings& device) {
  {
    const QSignalBlocker quiet(CountryList);
    CountryList->clear();
    // The namespace is spelled out because the member CountryList, a combo box, hides the function
    // of the same name. The code is kept as item data, where SelectedCountryCode finds it.
    for (const CountryName& c : vantora::CountryList()) CountryList->addItem(QString::fromLatin1(c.name), c.code);
  }
  const int country = device.country.Code();
  int countryIndex = -1;
  for (int i = 0; i < CountryList->count(); ++i) {
    // Code 1 is matched by the text "USA" and ends the search, so another entry that carries code
    // 1 cannot be picked. For other codes the last match wins: with matches at rows 3 and 9, row 9
    // is taken. Without a match the index stays -1.
    const bool usa = country == 1 && CountryList->itemText(i) == QLatin1String("USA");
    if (usa || (country != 1 && CountryList->itemData(i).toInt() == country)) countryIndex = i;
    if (usa) break;
  }
  // Selected before the channel is set, since ChannelChanged sends this country's code to the
  // tuner.
  Select(CountryList, countryIndex);
  // The channel box's change rule tunes the stored channel; the stored
  // inputs and standard only stand in for what the device cannot say (the
  // graph sets the standard from the country, not from this value).
  Select(VideoInputList, opened_.VideoInputIndex(TVCard).value_or(device.videoInput));
  Select(SoundInputList, opened_.SoundInputIndex(TVCard).value_or(device.channelSoundInput));
  Select(VideoStandardList, opened_.VideoStandardIndex().value_or(device.videoStandard));
  Check(AltFrequencyCheck, device.putChannelScan);
  // Signals stay on here, so a value that differs from the box's current one runs ChannelChanged.
  ChannelEdit->setValue(device.channelNo);
  Select(TVInputList, device.tvInput);
}

// Expects the audio boxes to be loaded already, and selects the card before the live preview,
// because DeviceListClicked reads the card to choose an audio box.
void TVantora_broadcast::LoadEncoderCard(const CaptureDeviceSettings& device) {
  FillVideoDecoders();
  FillAudioDecoders();
  for (auto [list, name] : {std::pair{VideoDecoderList, device.videoDecoder}, std::pair{AudioDecoderList, device.audioDecoder}}) {
    // The default decoder is the fallback; a stored name replaces it only if it is still in the
    // list, letter for letter.
    Select(list, 0);
    const int stored = list->findText(name, Qt::MatchExactly);
    if (stored >= 0) Select(list, stored);
  }
  const QString card = CardModelName(device.mpegType);
  const int row = card.isEmpty() ? -1 : CardTypeList->findText(card, Qt::MatchExactly);
  // A type without a known model name, or one the list lacks, leaves the current selection alone.
  if (row >= 0) Select(CardTypeList, row);
  // Like a click, only when the box turns on.
  const bool live = device.forcePreview;
  const bool turnsOn = live && !LivePreviewCheck->isChecked();
  Check(LivePreviewCheck, live);
  // Clears the three audio boxes and checks the one that suits the card, overriding what
  // LoadCaptureLists showed. If the box was already on, the stored audio choice stays.
  if (turnsOn) DeviceListClicked();
}

void TVantora_broadcast::LoadCaptureLists(CaptureDeviceSettings& device) {
  const bool includeVirtual = device.virtualDevices;
  // Each device list has its own try block, so a failure in one is logged and the other is still
  // loaded.
  try {
    const DeviceList render(DeviceCategory::KsAudio, includeVirtual);
    Fill(AudioRenderList, DeviceNames(render));
    // As with the encoder, a negative index is corrected in the store and in the copy before it is
    // used for the selection.
    if (device.streamRendering < 0) {
      WriteDeviceCorrection(inifile, SourceNumber, DeviceCorrection::StreamRenderingFirst);
      ApplyDeviceCorrection(device, DeviceCorrection::StreamRenderingFirst);
    }
    Select(AudioRenderList, device.streamRendering);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - AudioRenderDevice failed."));
  }
  try {
    const DeviceList capture(DeviceCategory::AudioInput, includeVirtual);
    Fill(AudioCaptureList, DeviceNames(capture));
    Select(AudioCaptureList, 0);
    // The stored name decides, not the stored index. The first row stands in when no name matches,
    // and among devices with equal names the last one is selected.
    for (int i = 0; i < AudioCaptureList->count(); ++i)
      if (AudioCaptureList->itemText(i) == device.audioCaptureName) Select(AudioCaptureList, i);
    if (AudioCaptureList->currentIndex() < 0) Select(AudioCaptureList, 0);
    if (AudioCaptureList->count() == 0) WriteLog(QStringLiteral("Err - No sound device or input"));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - No sound device or input"));
  }
  const std::pair<QCheckBox*, bool> boxes[] = {{PciAudioCheck, device.audioPinRendering},
                                                {CaptureSourceAudioCheck, device.renderAudio},
                                                {RenderDeviceAudioCheck, device.streamRenderAudio}};
  // Each checked box clears the others, so if several are stored as on, the last in this order
  // wins. With the first and third on, the first is checked, then the third is checked and clears
  // it again.
  for (const auto& [box, on] : boxes) {
    Check(box, on);
    AudioBoxClicked(box);
  }
}

void TVantora_broadcast::LoadImageSettings(const CaptureDeviceSettings& device) {
  // Without an amplifier the page is hidden, and saving then leaves the stored image, resolution
  // and sound values as they are.
  if (!TVCard.VideoProcAmp) {
    PageControl->setTabVisible(kImageSoundPage, false);
    return;
  }
  for (std::size_t k = 0; k < 5; ++k) {
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
    if (Failed(TVCard.VideoProcAmp->GetRange(kImageProperties[k], minimum, maximum, step, defaultValue, flags)))
      continue;
    imageMinimum_[k] = minimum;
    imageMaximum_[k] = maximum;
    // The default is shifted to count from the minimum before it is scaled. In a range of -64 to
    // 64 a default of 0 becomes offset 64 in a span of 128.
    imageDefault_[k] = DeviceOffsetToSlider(static_cast<int>(defaultValue - minimum), static_cast<int>(maximum - minimum));
    const QSignalBlocker quiet(ImageSliders[k]);
    // The sliders run in reverse: level 200 sits at position 55. The default is already in slider
    // units, so it can replace a missing stored level directly.
    ImageSliders[k]->setValue(255 - device.imageLevels[k].value_or(imageDefault_[k]));
  }
  // The signals were blocked above, and setValue reports nothing for an unchanged position, so the
  // levels are sent to the amplifier and the labels filled here.
  for (int k = 0; k < 5; ++k) ImageSliderChanged(k);
}

// Writes the level and then reads it back, so the label shows what the amplifier reports, not
// merely what was asked of it.
void TVantora_broadcast::ImageSliderChanged(int property) {
  const auto k = static_cast<std::size_t>(property);
  if (!TVCard.VideoProcAmp) return;
  VideoProcAmp* amp = TVCard.VideoProcAmp.get();
  // Position 55 is sent as level 200. The limits go in with the maximum first, here and in the
  // read below.
  SetProcAmpFromSlider(255 - ImageSliders[k]->value(), amp, kImageProperties[k], imageMaximum_[k], imageMinimum_[k]);
  ImageLabels[k]->setText(
      QString::number(SliderFromProcAmp(amp, kImageProperties[k], imageMaximum_[k], imageMinimum_[k])));
}

void TVantora_broadcast::DefaultSettingsClick() {
  // Each slider that moves runs ImageSliderChanged through its signal, which updates the device
  // and the label.
  for (std::size_t k = 0; k < 5; ++k) ImageSliders[k]->setValue(255 - imageDefault_[k]);
}

void TVantora_broadcast::SoundSliderChanged() {
  const int position = SoundSlider->value();
  // Stored before the graph is checked, so the opener gets the position back even when there is no
  // graph to set a volume on.
  SoundPosition = position;
  // This slider is reversed too: position 70 is shown as 80, and position 0 as 150.
  SoundLabel->setText(QString::number(150 - position));
  if (!TVCard.Graph) return;
  volumeLevel_ = VolumeLevelForPosition(position);
  TVCard.Graph->SetVolume(volumeLevel_);
}

void TVantora_broadcast::VideoInputChanged() {
  if (!TVCard.Crossbar) return;
  // In the order of the list's rows: row 1 routes the composite input. A new row needs a slot here
  // and a wider range check below.
  const int inputSlots[] = {crossbar_slot::VideoTunerIn, crossbar_slot::CompositeIn, crossbar_slot::SVideoIn};
  const int index = VideoInputList->currentIndex();
  if (index < 0 || index > 2) return;
  const int input = TVCard.CrossbarPins[static_cast<std::size_t>(inputSlots[index])];
  const int output = TVCard.CrossbarPins[crossbar_slot::VideoDecoderOut];
  // A negative pin marks a connection the crossbar does not have; the present route is then kept.
  if (input >= 0 && output >= 0) TVCard.Crossbar->Route(output, input);
}

void TVantora_broadcast::SoundInputChanged() {
  if (!TVCard.Crossbar) return;
  const int index = SoundInputList->currentIndex();
  if (index < 0 || index > 3) return;
  // Row 0 is the tuner and rows 1 to 3 are line inputs in consecutive slots: row 2 gives
  // AudioLineIn1 + 1.
  const int slot = index == 0 ? crossbar_slot::AudioTunerIn : crossbar_slot::AudioLineIn1 + index - 1;
  const int input = TVCard.CrossbarPins[static_cast<std::size_t>(slot)];
  const int output = TVCard.CrossbarPins[crossbar_slot::AudioDecoderOut];
  // When there is a second crossbar, sound is routed on that one, while the picture is always
  // routed on the first. The pins come from the same table either way.
  Crossbar* crossbar = TVCard.Crossbar2 ? TVCard.Crossbar2.get() : TVCard.Crossbar.get();
  if (input >= 0 && output >= 0) crossbar->Route(output, input);
}

void TVantora_broadcast::VideoStandardChanged() {
  const int index = VideoStandardList->currentIndex();
  // The row is translated into the decoder's own format value; with nothing selected the standard
  // is left alone.
  if (TVCard.VideoDecoder && index >= 0) TVCard.VideoDecoder->put_TVFormat(static_cast<long>(VideoStandardValue(index)));
}

void TVantora_broadcast::ChannelRangeChanged() {
  CountryTuningInfo info;
  // Looked up by the displayed name, not the code. If the lookup fails, the previous range stays
  // in force.
  if (!GetCountryTuningInfo(CountryList->currentText(), info)) return;
  const bool cable = TVInputList->currentIndex() == 0;
  // setRange pulls a channel outside the new limits to the nearest one, for example 100 to 69 if
  // 69 is the highest. The blocker keeps that from running ChannelChanged.
  const QSignalBlocker quiet(ChannelEdit);
  ChannelEdit->setRange(cable ? info.cableLowest : info.airLowest, cable ? info.cableHighest : info.airHighest);
}

int TVantora_broadcast::SelectedCountryCode() const {
  // Returns 0 when no country is selected; both tuning and saving use this value.
  return CountryList->currentIndex() >= 0 ? CountryList->currentData().toInt() : 0;
}

void TVantora_broadcast::ChannelChanged() {
  const int channel = ChannelEdit->value();
  if (!TVCard.Tuner || channel < 1) return;
  // Country and input type go first, because the tuner uses them to work out which frequency a
  // channel number stands for.
  TVCard.Tuner->put_CountryCode(SelectedCountryCode());
  TVCard.Tuner->put_InputType(0, TVInputList->currentIndex() == 1 ? TunerInputType::Antenna : TunerInputType::Cable);
  TVCard.Tuner->put_Channel(channel, -1, -1);
}

void TVantora_broadcast::MarkChanged() {
  // The loaders call the same rules as the user's clicks; this check keeps opening the dialog from
  // making the opener re-create the graph.
  if (!loading_) changed_ = true;
}

// A new device choice drops the audio choice. Without live preview all three boxes stay off; with
// it, one is checked according to the card.
void TVantora_broadcast::DeviceListClicked() {
  MarkChanged();
  for (QCheckBox* box : {PciAudioCheck, CaptureSourceAudioCheck, RenderDeviceAudioCheck}) Check(box, false);
  if (!LivePreviewCheck->isChecked()) return;
  if (CardTypeList->currentText() == kHvr1300) Check(RenderDeviceAudioCheck, true);
  else Check(PciAudioCheck, true);
}

// Keeps at most one of the three boxes checked. Unchecking the active one is allowed and leaves
// none.
void TVantora_broadcast::AudioBoxClicked(QCheckBox* box) {
  MarkChanged();
  if (!box->isChecked()) return;
  for (QCheckBox* other : {PciAudioCheck, CaptureSourceAudioCheck, RenderDeviceAudioCheck})
    if (other != box) Check(other, false);
}

void TVantora_broadcast::FillVideoDecoders() {
  // This entry is there even when no filters can be listed, so LoadEncoderCard can rely on row 0.
  // Fill leaves nothing selected.
  Fill(VideoDecoderList, {QStringLiteral("Default MPEG Video Decoder")});
  if (!TVCard.FilterMapper) return;
  try {
    // The names are collected before any is added, so an exception leaves the list with just its
    // default entry.
    VideoDecoderList->addItems(RegisteredFilterNamesAccepting(MajorType::Video, MediaSubtype::Mpeg2Video));
  } catch (const std::exception&) {
  }
}

// Works like FillVideoDecoders, but asks for filters that accept MPEG audio.
void TVantora_broadcast::FillAudioDecoders() {
  Fill(AudioDecoderList, {QStringLiteral("Default MPEG Audio Decoder")});
  if (!TVCard.FilterMapper) return;
  try {
    AudioDecoderList->addItems(RegisteredFilterNamesAccepting(MajorType::Audio, MediaSubtype::MpegAudio));
  } catch (const std::exception&) {
  }
}

void TVantora_broadcast::ShowFilterProperties(const FilterPtr& filter) {
  if (!filter) return;
  FilterPropertyPage page(this, filter);
  page.exec();
  // The property page acts on the device directly, so once it closes the device is read again to
  // bring the lists in line.
  ShowDeviceInputs(CaptureDeviceState::Read(TVCard));
}

// What a property page changed on the device shows in the lists too.
void TVantora_broadcast::ShowDeviceInputs(const CaptureDeviceState& now) {
  // A value the device cannot report leaves its control as it was. The selections are silent, so
  // nothing read here is sent back to the device.
  if (const auto index = now.VideoInputIndex(TVCard)) Select(VideoInputList, *index);
  if (const auto index = now.SoundInputIndex(TVCard)) Select(SoundInputList, *index);
  if (const auto index = now.VideoStandardIndex()) Select(VideoStandardList, *index);
  if (const auto channel = now.Channel()) {
    const QSignalBlocker quiet(ChannelEdit);
    ChannelEdit->setValue(static_cast<int>(*channel));
  }
}

// Runs the change rules directly, since controls that have not moved send no signal. Each rule
// checks for its own interface, so this also works on a device that lacks some of them.
void TVantora_broadcast::ApplyCaptureSettings() {
  VideoInputChanged();
  SoundInputChanged();
  VideoStandardChanged();
  ChannelChanged();
  for (int k = 0; k < 5; ++k) ImageSliderChanged(k);
}

// Uses the state read at the start of ShowCaptureMode, so that must have run first.
void TVantora_broadcast::RestoreCaptureDevice() { opened_.Restore(TVCard); }

// Only what the dialog shows is written: a hidden page (no amplifier, no
// tuner), the encoder group of a card without encoder and a list that
// selects nothing leave their values as stored, and so does everything the
// dialog has no control for.
void TVantora_broadcast::SaveCaptureSettings() {
  // Starting from the loaded copy keeps the values that have no control here.
  CaptureDeviceSettings device = captureSettings_;
  std::vector<keys::Key> shown;
  // A list without a selection still puts -1 or an empty text into the copy, but its key is left
  // out, so the stored value survives.
  const auto listed = [&shown](const QComboBox* list, keys::Key key) {
    if (list->currentIndex() >= 0) shown.push_back(key);
  };
  listed(AudioCaptureList, keys::AudioCaptureName);
  listed(AudioCaptureList, keys::AudioCapture);
  device.audioCaptureName = AudioCaptureList->currentText();
  device.audioCapture = AudioCaptureList->currentIndex();
  listed(AudioRenderList, keys::StreamRendering);
  device.streamRendering = AudioRenderList->currentIndex();
  // The list is built anew because the combo box holds only friendly names, and the device's
  // display name is needed as well. Nothing has been written yet, so an exception here leaves the
  // store untouched.
  const DeviceList video(DeviceCategory::VideoInput, device.virtualDevices);
  const int chosen = VideoCaptureList->currentIndex();
  // Name and identifier are saved as a pair or not at all, so they cannot end up describing two
  // different devices.
  if (!video.FriendlyName(chosen).isEmpty() && !video.DisplayName(chosen).isEmpty()) {
    device.videoDeviceName = video.FriendlyName(chosen);
    device.videoDeviceId = video.DisplayName(chosen);
    shown.insert(shown.end(), {keys::VideoCaptureDeviceName, keys::VideoCaptureDeviceID});
  }
  device.audioPinRendering = PciAudioCheck->isChecked();
  device.renderAudio = CaptureSourceAudioCheck->isChecked();
  device.streamRenderAudio = RenderDeviceAudioCheck->isChecked();
  shown.insert(shown.end(), {keys::AudioPinRendering, keys::RenderAudio, keys::StreamRenderAudio});
  const bool imagePage = PageControl->isTabVisible(kImageSoundPage);
  if (imagePage) {
    // Undoes the reversal made on loading: position 55 is saved as level 200.
    for (std::size_t k = 0; k < 5; ++k) device.imageLevels[k] = 255 - ImageSliders[k]->value();
    shown.insert(shown.end(), {keys::Brightness, keys::Contrast, keys::Saturation, keys::Hue, keys::Sharpness});
    listed(ResolutionList, keys::Resolution);
    listed(ResolutionList, keys::ResolutionS);
    device.resolution = ResolutionList->currentIndex();
    device.resolutionS = ResolutionList->currentText();
  }
  if (PageControl->isTabVisible(kTvCardPage)) {
    listed(VideoInputList, keys::VideoInput);
    listed(SoundInputList, keys::ChannelSoundInput);
    listed(VideoStandardList, keys::VideoStandard);
    listed(TVInputList, keys::TVInput);
    shown.insert(shown.end(), {keys::PutChannelScan, keys::ChannelNo, keys::Country});
    device.videoInput = VideoInputList->currentIndex();
    device.channelSoundInput = SoundInputList->currentIndex();
    device.videoStandard = VideoStandardList->currentIndex();
    device.putChannelScan = AltFrequencyCheck->isChecked();
    device.channelNo = ChannelEdit->value();
    device.tvInput = TVInputList->currentIndex();
    device.country.stored = SelectedCountryCode();
    if (TVCard.HasMpegEncoder) {
      // If the text matches no known model, the loaded type is kept and its key is not written.
      if (const TCardType* card = FindCardModel(CardTypeList->currentText())) {
        device.mpegType = card->code;
        shown.push_back(keys::MPEGType);
      }
      device.forcePreview = LivePreviewCheck->isChecked();
      shown.push_back(keys::ForcePreview);
      listed(VideoDecoderList, keys::VideoDecoder);
      listed(AudioDecoderList, keys::AudioDecoder);
      device.videoDecoder = VideoDecoderList->currentText();
      device.audioDecoder = AudioDecoderList->currentText();
    }
  }
  WriteCaptureDeviceValues(inifile, SourceNumber, device, shown);
  // The sound level has its own writer and takes the raw slider position, not the reversed number
  // on the label.
  if (imagePage) WriteSoundLevel(inifile, SourceNumber, SoundSlider->value());
  // The saved values become the starting point for a further save.
  captureSettings_ = device;
}

}  // namespace vantora
