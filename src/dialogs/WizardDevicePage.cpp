// The wizard's device and card pages: device and decoder lists, the stored
// choices, the card rules and the sound mixer lists.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

#include "common/Log.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "dialogs/Wizard.h"
#include "presets/WizardCards.h"
#include "settings/CaptureDeviceSettings.h"

namespace vantora {
namespace {

// The first entry whose trimmed, upper-cased text contains every needle;
// nothing is selected anew when none does.
bool SelectContaining(QComboBox* list, std::initializer_list<const char*> needles) {
  for (int i = 0; i < list->count(); ++i) {
    const QString text = list->itemText(i).trimmed().toUpper();
    bool all = true;
    // Both sides are upper-cased, so case does not matter. Every needle must occur in the same
    // entry, in whatever order.
    for (const char* needle : needles) all = all && text.contains(QString::fromLatin1(needle).toUpper());
    if (all) {
      list->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

// The whole list is searched for the spelling with a space before the one with a hyphen is tried.
bool SelectUsbAudio(QComboBox* list) { return SelectContaining(list, {"USB Audio"}) || SelectContaining(list, {"USB-Audio"}); }

// The stored position, or the first entry when that selects nothing.
void SelectStored(QComboBox* list, int index) {
  // On an empty list the selection stays at -1, which later readers of currentIndex() have to
  // expect.
  list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

}  // namespace

void TVantora_Wizard::FillDeviceLists() {
  const std::pair<QComboBox*, DeviceCategory> lists[] = {
      {ComboBox4, DeviceCategory::VideoInput}, {ComboBox5, DeviceCategory::AudioInput}, {ComboBox6, DeviceCategory::KsAudio}};
  for (auto [list, category] : lists) {
    list->clear();
    // videoDevices_ runs parallel to ComboBox4: entry i of one describes entry i of the other.
    // DetectOwnAudioPin and WriteSourceDefaults index it with the list's position, so both are
    // cleared and filled together.
    if (list == ComboBox4) videoDevices_.clear();
    // The try block is inside the loop, so a category that fails does not stop the remaining lists
    // from being filled.
    try {
      for (const CaptureDeviceEntry& device : services_.listDevices(category)) {
        list->addItem(device.friendlyName);
        if (list == ComboBox4) videoDevices_.push_back(device);
      }
    } catch (const std::exception&) {
      // The list keeps what it got.
    }
  }
}

// Entries are appended without clearing, so a second call would list the decoders twice. Without a
// video decoder list, decodersListed stays false and LoadWizardDevicePage leaves both decoder
// lists alone; a missing audio list merely leaves ComboBox3 without new entries.
void TVantora_Wizard::FillDecoderLists() {
  if (!services_.listDecoders) return;
  const std::optional<QStringList> video = services_.listDecoders(DecoderKind::Mpeg2Video);
  if (!video) return;
  ComboBox2->addItems(*video);
  ComboBox3->addItems(services_.listDecoders(DecoderKind::Mpeg2Audio).value_or(QStringList()));
  choices_.decodersListed = true;
}

// Puts the stored settings into lists that must already be filled, because SelectStored falls back
// to the first entry for a position outside the list.
void TVantora_Wizard::LoadWizardDevicePage() {
  const int n = SourceNumber <= 0 ? 1 : SourceNumber;
  const CaptureDeviceSettings device = ReadCaptureDeviceSettings(inifile, n);
  Edit1->setText(device.ShownDeviceName(n));
  CheckBox1->setChecked(false);
  SelectStored(ComboBox1, device.tvCardType);
  // Called directly because selecting the entry that is already current sends no signal. It must
  // come before FillMixerLists, whose preselected input depends on choices_.encoder.
  CardListChange();
  SelectStored(ComboBox4, FindCaptureDeviceIndex(videoDevices_, device.videoDeviceName, device.videoDeviceId));
  SelectStored(ComboBox5, device.audioCapture);
  SelectStored(ComboBox6, device.streamRendering);
  FillMixerLists();
  if (choices_.decodersListed) {
    SelectDecoder(ComboBox2, device.videoDecoder);
    SelectDecoder(ComboBox3, device.audioDecoder);
  }
}

void TVantora_Wizard::SelectDecoder(QComboBox* list, const QString& stored) {
  const QString wanted = stored.trimmed().isEmpty() ? QStringLiteral("Intervideo") : stored;
  // The stored name is tried on the whole list before "Cyberlink", so it wins even when it stands
  // further down. If neither occurs, the selection stays as it was.
  for (const QString& name : {wanted, QStringLiteral("Cyberlink")}) {
    for (int i = 0; i < list->count(); ++i) {
      if (list->itemText(i).toUpper().contains(name.toUpper())) {
        list->setCurrentIndex(i);
        return;
      }
    }
  }
}

void TVantora_Wizard::CardListChange() {
  TipsLink->setVisible(false);
  ForumLink->setVisible(false);
  const TCardType* card = FindCardModel(ComboBox1->currentText());
  // For an unknown text the two links stay hidden and everything else, choices_.encoder included,
  // keeps its state.
  if (!card) return;
  const bool encoder = CardHasEncoder(*card);
  for (QWidget* w : std::initializer_list<QWidget*>{DecoderHeading, VideoDecoderLabel, AudioDecoderLabel, ComboBox2,
                                                    ComboBox3, CheckBox1}) {
    w->setVisible(encoder);
  }
  SupportedCardsLink->setVisible(!encoder);
  ForumLink->setVisible(encoder);
  // FillMixerInputs reads this to choose between the "WAVE" and the "LINE" preselection.
  choices_.encoder = encoder;
  if (card->code == 50) TipsLink->setVisible(true);
}

// Turns the card's rule into choices that WriteSourceDefaults stores later, and picks the matching
// sound device by name. A device that is not found leaves the list's selection unchanged.
void TVantora_Wizard::ApplyCardRule(const TCardType& card) {
  auto allThree = [this] { choices_.directXSound = choices_.streamRender = choices_.renderClock = true; };
  auto streamAndClock = [this] { choices_.streamRender = choices_.renderClock = true; };
  switch (card.rule) {
    case CardRule::None:
      break;
    case CardRule::Encoder88x:
      // audio88x is set only when the device is present. At Finish it decides whether the LIVE
      // preview uses stream rendering or the audio pin. The other encoder steps are shared through
      // the fallthrough.
      if (SelectContaining(ComboBox6, {"WinTV 88x Audio"})) choices_.audio88x = true;
      [[fallthrough]];
    case CardRule::Encoder:
      choices_.cardCode = card.code;
      choices_.encoder = true;
      // Filled again because the preselected input depends on the encoder flag set just above.
      FillMixerInputs();
      break;
    case CardRule::UsbEmp:
      allThree();
      if (!SelectContaining(ComboBox6, {"EMP Audio"})) SelectUsbAudio(ComboBox6);
      break;
    case CardRule::Emp:
      allThree();
      SelectContaining(ComboBox6, {"EMP Audio"});
      break;
    case CardRule::Usb2821:
      allThree();
      SelectContaining(ComboBox6, {"USB2 2821"});
      break;
    case CardRule::Cinergy:
      allThree();
      SelectContaining(ComboBox6, {"USB Audio", "Cinergy"});
      break;
    case CardRule::Hvr900:
      SelectContaining(ComboBox5, {"WinTV HVR"});
      SelectUsbAudio(ComboBox6);
      streamAndClock();
      break;
    case CardRule::UsbAudio:
      SelectUsbAudio(ComboBox6);
      streamAndClock();
      break;
    case CardRule::Wintv88x:
      SelectContaining(ComboBox6, {"WinTV 88x Audio"});
      streamAndClock();
      break;
    case CardRule::Medion:
      // With both set, Finish stores neither VMR nor overlay, unless choices_.vista turns VMR back
      // on.
      choices_.vmr = false;
      choices_.overlayOff = true;
      break;
  }
}

// Needs ComboBox7 filled beforehand, since a card with its own pin moves the selection there to a
// "WAVE" entry. A failing query counts as no pin.
void TVantora_Wizard::DetectOwnAudioPin() {
  choices_.ownAudioPin = false;
  const int index = ComboBox4->currentIndex();
  if (index < 0 || index >= static_cast<int>(videoDevices_.size()) || !services_.hasOwnAudioPin) return;
  try {
    choices_.ownAudioPin = services_.hasOwnAudioPin(videoDevices_[static_cast<std::size_t>(index)]);
  } catch (const std::exception&) {
    choices_.ownAudioPin = false;
  }
  if (choices_.ownAudioPin) SelectContaining(ComboBox7, {"WAVE"});
}

void TVantora_Wizard::FillMixerLists() {
  mixer_ = services_.createMixer ? services_.createMixer() : nullptr;
  // This method can run more than once. Without the disconnect, each run would add another
  // connection and one choice would refill the inputs several times.
  disconnect(ComboBox8, nullptr, this, nullptr);
  if (!mixer_ || mixer_->MixerCount() == 0) return;
  if (!mixer_->SelectMixer(inifile.ReadInteger(keys::Device0Key(keys::PlaybackSoundMixer), 0))) mixer_->SelectMixer(0);
  ComboBox8->clear();
  for (const MixerDestination& destination : mixer_->Destinations()) ComboBox8->addItem(destination.name);
  connect(ComboBox8, &QComboBox::activated, this, &TVantora_Wizard::FillMixerInputs);
  if (ComboBox8->count() == 0) return;
  SelectStored(ComboBox8, inifile.ReadInteger(keys::Device0Key(keys::PlaybackSoundDestination), 0));
  // Selecting from code does not emit activated, so the inputs have to be filled here explicitly.
  FillMixerInputs();
}

void TVantora_Wizard::FillMixerInputs() {
  ComboBox7->clear();
  const std::vector<MixerDestination> destinations = mixer_ ? mixer_->Destinations() : std::vector<MixerDestination>();
  const int chosen = ComboBox8->currentIndex();
  const QString soundInputKey = keys::Device0Key(keys::PlaybackSoundSoundInput);
  if (chosen < 0 || chosen >= static_cast<int>(destinations.size())) {
    ResetSoundInput(soundInputKey);
    return;
  }
  const MixerDestination& destination = destinations[static_cast<std::size_t>(chosen)];
  // The destination itself takes position 0, so line i of the destination is at position i + 1 in
  // ComboBox7.
  ComboBox7->addItem(destination.name);
  ComboBox7->addItems(destination.lines);
  // With the lines "Line In", "Mic" and "Wave", an encoder card gets 3 and another card gets 1.
  // This is only the default for a missing key; a stored position takes precedence.
  int preselection = 0;
  if (choices_.encoder) {
    for (int i = 0; i < destination.lines.size(); ++i) {
      if (destination.lines[i].toUpper() == QLatin1String("WAVE")) preselection = i + 1;
    }
  } else if (!destination.lines.isEmpty() && destination.lines.front().toUpper().startsWith(QLatin1String("LINE"))) {
    preselection = 1;
  }
  const int stored = inifile.ReadInteger(soundInputKey, preselection);
  if (stored >= 0 && stored < ComboBox7->count()) {
    ComboBox7->setCurrentIndex(stored);
  } else {
    ComboBox7->setCurrentIndex(0);
    ResetSoundInput(soundInputKey);
  }
}

// Writes at once, without waiting for Finish. A store error is logged and shown but not passed on,
// so filling the lists can continue.
void TVantora_Wizard::ResetSoundInput(const QString& key) {
  try {
    inifile.WriteInteger(key, 0);
  } catch (const ConfigStoreError& e) {
    // The list shows the first input all the same; the wizard goes on.
    const QString reason = QString::fromUtf8(e.what());
    WriteLog(QStringLiteral("Err - Wizard could not save the sound playback input: ") + reason);
    services_.prompts->ShowError(QStringLiteral("The sound playback input could not be saved:\n%1").arg(reason));
  }
}

void TVantora_Wizard::AudioCaptureChange() {
  if (!mixer_ || mixer_->MixerCount() == 0) return;
  const QString device = ComboBox5->currentText();
  // ProductName() speaks for the selected mixer, so each one is selected before its name is
  // compared. If no name matches, the last mixer stays selected.
  for (int i = 0; i < mixer_->MixerCount(); ++i) {
    mixer_->SelectMixer(i);
    if (mixer_->ProductName() == device) break;
  }
  FillMixerInputs();
}

}  // namespace vantora
