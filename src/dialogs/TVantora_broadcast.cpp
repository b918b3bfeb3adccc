// The dialog's behaviour: loading, the preset and stream rules, the summary
// and saving. Programmatic selections are made with the controls' signals
// blocked, so only the user's changes run the change handlers.

#include "dialogs/TVantora_broadcast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>


#include "broadcast/WMCodecs.h"
#include "common/BroadcastFolder.h"
#include "common/ProgramFolder.h"
#include "common/UserPrompts.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "settings/BroadcastSettingsStore.h"
#include "presets/BroadcastSummary.h"
#include "dialogs/DialogPlacement.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/PortBox.h"
#include "dialogs/RelayPage.h"
#include "presets/StreamingPresets.h"

namespace vantora {
namespace {

// These are tab positions in PageControl; ShowBroadcastMode hides the tabs below kPageCount that
// are not named here, so the numbers must follow the order of the tabs.
constexpr int kStreamPage = 0;
constexpr int kAdvancedPage = 1;
constexpr int kRelayPage = 5;
constexpr int kPageCount = 6;

// An index beyond the list clears the selection instead: 7 in a list of 5 items becomes -1. As the
// signal is blocked, the caller has to run the rule or refill that the change would have started.
void Select(QComboBox* list, int index) {
  const QSignalBlocker quiet(list);
  list->setCurrentIndex(index < list->count() ? index : -1);
}

// The same for boxes with a number; the box still clamps the value to its range.
template <typename Box, typename Value>
void Put(Box* box, Value value) {
  const QSignalBlocker quiet(box);
  box->setValue(value);
}

// A combo box selects its first item by itself when items are added to an empty one, so the
// selection is cleared at the end and the caller chooses.
void Fill(QComboBox* list, const QStringList& items) {
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(items);
  list->setCurrentIndex(-1);
}

}  // namespace

// The path is joined without a separator, so ProgramFolder has to end with one.
QUrl TVantora_broadcast::HelpUrl() { return QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("help/splash.html")); }

// Controls that change others get handlers of their own; those that only show in the summary go
// straight to UpdateSummary.
void TVantora_broadcast::ConnectControls() {
  connect(SaveButton, &QPushButton::clicked, this, &TVantora_broadcast::SaveClicked);
  connect(CancelButton, &QPushButton::clicked, this, &TVantora_broadcast::reject);
  connect(PresetList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::ApplyPreset);
  connect(StreamTypeList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::StreamTypeChanged);
  connect(VideoFormatList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::VideoFormatChanged);
  connect(CustomizeCheck, &QCheckBox::toggled, this, &TVantora_broadcast::CustomizeClicked);
  connect(SaveToFileCheck, &QCheckBox::toggled, this, &TVantora_broadcast::SaveToFileClicked);
  connect(AudioCodecList, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::AudioCodecChanged);
  for (QComboBox* list : {VideoCodecList, AudioFormatList, FrameSizeList})
    connect(list, &QComboBox::currentIndexChanged, this, &TVantora_broadcast::UpdateSummary);
  // The bit rate is part of the summary, so its changes show there too.
  for (QSpinBox* box : {VideoBitrateEdit, static_cast<QSpinBox*>(PortEdit), MaxClientsEdit})
    connect(box, &QSpinBox::valueChanged, this, &TVantora_broadcast::UpdateSummary);
  // Connected apart from the loop above because a QDoubleSpinBox is not a QSpinBox and has its own
  // valueChanged signal.
  connect(FrameRateEdit, &QDoubleSpinBox::valueChanged, this, &TVantora_broadcast::UpdateSummary);
  connect(FolderButton, &QToolButton::clicked, this, &TVantora_broadcast::ChooseFolder);
  connect(static_cast<LinkLabel*>(HelpLink), &LinkLabel::clicked, this, &TVantora_broadcast::HelpLinkClick);
}

void TVantora_broadcast::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimised window. Loading
  // again then would overwrite what the user has entered.
  if (event->spontaneous()) return;
  if (DialogMode == Mode::BroadcastSettings) {
    ShowBroadcastMode();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  } else {
    ShowCaptureMode();
    // The preview shows the live changes: keep it in view.
    PlaceBesideParent(*this);
  }
}

// The codec lists are filled before the page is loaded, because Select finds nothing in an empty
// list and would leave the stored codecs unselected.
void TVantora_broadcast::ShowBroadcastMode() {
  loading_ = true;
  QStringList codecs;
  LoadWMCodecs(WMStreamType::Video, codecs);
  Fill(VideoCodecList, codecs);
  LoadWMCodecs(WMStreamType::Audio, codecs);
  Fill(AudioCodecList, codecs);
  LoadBroadcastPage();
  for (int page = 0; page < kPageCount; ++page)
    PageControl->setTabVisible(page, page == kStreamPage || page == kAdvancedPage || page == kRelayPage);
  PageControl->setCurrentIndex(kStreamPage);
  setWindowTitle(QStringLiteral("Broadcast Settings - Media Source ") + QString::number(SourceNumber));
  loading_ = false;
}

void TVantora_broadcast::ApplyPreset() { ShowPresetRecord(PresetRecord(PresetList->currentIndex())); }

// Shows a preset's values in the controls with their signals blocked, so the rules and refills
// that depend on them are called here by hand, and the summary is updated once at the end.
void TVantora_broadcast::ShowPresetRecord(const broadcast_settings& record) {
  Select(StreamTypeList, record.StreamType);
  // With customizing off the stream fields are locked anyway, and the rule would unlock some of
  // them.
  if (CustomizeCheck->isChecked()) ApplyStreamTypeRule();

  // A custom preset keeps its own format; the others take the video format of the country.
  const std::uint8_t format = record.TVEncode == vfCustom ? record.TVEncode : CountryVideoFormat(inifile);
  Select(VideoFormatList, format);
  Put(FrameRateEdit, record.EncoderParams.FrameRate);
  // Runs after the preset's frame rate is set: for PAL or NTSC it replaces that rate with the
  // standard's, for the custom format it lets it stand.
  ApplyVideoFormatRule();

  Put(VideoBitrateEdit, record.EncoderParams.VideoBitrate);
  Select(FrameSizeList, record.VideoFrameSize);
  Put(QualityEdit, static_cast<int>(record.EncoderParams.Quality));

  // A preset names its codecs, so their positions are looked up in the lists of this machine.
  const int video = GetWMCodecsIndex(WMStreamType::Video, record.VideoCodecName);
  const int audio = GetWMCodecsIndex(WMStreamType::Audio, record.AudioCodecName);
  const int audioFormat = GetWMCodecsFormatIndex(WMStreamType::Audio, audio, record.AudioCodecFormat);
  Select(VideoCodecList, video);
  const int previous = AudioCodecList->currentIndex();
  Select(AudioCodecList, audio);
  // Select blocks the signal that would refill the formats, so a changed codec is detected here.
  // The refill has to come before the format is selected, since it resets that selection.
  if (AudioCodecList->currentIndex() != previous) RefillAudioFormats();
  Select(AudioFormatList, audioFormat);
  UpdateSummary();
}

// Reads the controls, not the stored settings, so the summary shows unsaved changes as well.
void TVantora_broadcast::UpdateSummary() {
  SummaryValues v;
  v.streamType = StreamTypeList->currentIndex();
  v.videoCodec = VideoCodecList->currentText();
  v.audioCodec = AudioCodecList->currentText();
  v.frameSize = FrameSizeList->currentText();
  v.videoFormat = VideoFormatList->currentText();
  v.videoBitrate = VideoBitrateEdit->text();
  v.audioFormat = AudioFormatList->currentText();
  v.maxClients = MaxClientsEdit->text();
  v.port = PortEdit->text();
  SummaryMemo->setPlainText(SummaryLines(v).join(QLatin1Char('\n')));
  // Brings the memo back to its first line and column after the text is replaced.
  SummaryMemo->moveCursor(QTextCursor::Start);
  SummaryMemo->verticalScrollBar()->setValue(0);
  SummaryMemo->horizontalScrollBar()->setValue(0);
}

void TVantora_broadcast::StreamTypeChanged() { ApplyStreamTypeRule(); }

// Decides which fields the stream type leaves editable: audio only locks the video fields, video
// only locks the audio ones.
void TVantora_broadcast::ApplyStreamTypeRule() {
  const int type = StreamTypeList->currentIndex();
  const bool audioOnly = type == stAudioOnly;
  VideoBitrateEdit->setEnabled(!audioOnly);
  FrameSizeList->setEnabled(!audioOnly);
  QualityEdit->setEnabled(!audioOnly);
  // Narrower than the lines above: a type other than these two keeps its codec list locked, even
  // where the bit rate, frame size and quality stay open.
  VideoCodecList->setEnabled(type == stVideoAndAudio || type == stVideoOnly);
  AudioCodecList->setEnabled(type != stVideoOnly);
  AudioFormatList->setEnabled(type != stVideoOnly);
  UpdateSummary();
}

void TVantora_broadcast::VideoFormatChanged() {
  ApplyVideoFormatRule();
  UpdateSummary();
}

// PAL and NTSC dictate the frame rate and lock it, while the custom format opens it with its
// present value. Without a selection the index is -1 and nothing changes.
void TVantora_broadcast::ApplyVideoFormatRule() {
  switch (VideoFormatList->currentIndex()) {
    case vfPAL:
      Put(FrameRateEdit, PalFrameRate);
      FrameRateEdit->setEnabled(false);
      break;
    case vfNTSC:
      Put(FrameRateEdit, NtscFrameRate);
      FrameRateEdit->setEnabled(false);
      break;
    case vfCustom:
      FrameRateEdit->setEnabled(true);
      break;
    default:
      break;
  }
}

void TVantora_broadcast::CustomizeClicked() {
  const bool on = CustomizeCheck->isChecked();
  // Switching customizing off discards the user's own values by applying the preset again, before
  // the fields are locked.
  if (!on) ApplyPreset();
  for (QWidget* w : std::initializer_list<QWidget*>{StreamTypeList, AudioFormatList, AudioCodecList, VideoCodecList,
                                                    VideoBitrateEdit, FrameSizeList, QualityEdit, FrameRateEdit})
    w->setEnabled(on);
  // Has to follow the loop, which enables the fields regardless of the stream type; the rule then
  // locks those the type does not use.
  if (on) ApplyStreamTypeRule();
}

void TVantora_broadcast::SaveToFileClicked() {
  const bool on = SaveToFileCheck->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FolderLabel, FolderEdit, FolderButton, SplitLabel, SplitMinutesEdit,
                                                    SplitMegabytesEdit})
    w->setEnabled(on);
}

void TVantora_broadcast::AudioCodecChanged() {
  RefillAudioFormats();
  UpdateSummary();
}

// Lists the formats of the selected audio codec and picks the first. Without a codec the list
// stays empty, and Select turns the 0 into -1.
void TVantora_broadcast::RefillAudioFormats() {
  QStringList formats;
  if (AudioCodecList->currentIndex() >= 0)
    LoadWMCodecsFormat(WMStreamType::Audio, formats, AudioCodecList->currentIndex());
  Fill(AudioFormatList, formats);
  Select(AudioFormatList, 0);
}

// Lays the stored values over the preset's. The preset goes first, because applying it overwrites
// the stream fields, and the customize state follows, because switching it off applies the preset
// again; only then are the stored values safe from being replaced.
void TVantora_broadcast::LoadBroadcastPage() {
  RelayTab->Load(inifile, SourceNumber);
  const broadcast_settings s = LoadBroadcastSettings(inifile, SourceNumber);
  const encoder_params& e = s.EncoderParams;

  // A stored preset number beyond the list falls back to the default preset.
  Select(PresetList, s.Preset < PresetList->count() ? s.Preset : DefaultPreset);
  ApplyPreset();
  {
    const QSignalBlocker quiet(CustomizeCheck);
    CustomizeCheck->setChecked(s.Customize);
  }
  // Called directly with the signal blocked, so it runs exactly once, whether or not the check box
  // changed.
  CustomizeClicked();
  Select(StreamTypeList, s.StreamType);
  if (CustomizeCheck->isChecked()) ApplyStreamTypeRule();
  Select(VideoFormatList, s.TVEncode);
  Put(FrameRateEdit, e.FrameRate);
  // Follows the stored frame rate, which therefore survives only for the custom format.
  ApplyVideoFormatRule();
  Put(VideoBitrateEdit, e.VideoBitrate);
  Select(FrameSizeList, s.VideoFrameSize);
  Put(QualityEdit, static_cast<int>(e.Quality));
  Select(VideoCodecList, e.VideoCodecIndex);
  Select(AudioCodecList, e.AudioCodecIndex);
  // The order is codec, formats, format: the refill selects the first format, and the stored one
  // then replaces it.
  RefillAudioFormats();
  Select(AudioFormatList, e.AudioFormatIndex);

  Put(PortEdit, s.BrodcastPort);
  Put(MaxClientsEdit, s.MaxClients);
  DisablePreviewCheck->setChecked(s.DisablePreview);
  {
    const QSignalBlocker quiet(SaveToFileCheck);
    SaveToFileCheck->setChecked(s.SaveBrodcast);
  }
  SaveToFileClicked();
  FolderEdit->setText(EffectiveBroadcastFolder(s.BroadcastFolder));
  Put(SplitMinutesEdit, s.SplitMinutes);
  Put(SplitMegabytesEdit, s.SplitMegabytes);
  TitleEdit->setText(s.Title);
  AuthorEdit->setText(s.Author);
  CopyrightEdit->setText(s.Copyright);
  DescriptionEdit->setText(s.Description);
  UpdateSummary();
}

// Gathers the controls into a fresh record and stores it. The codecs are handed over by name and
// their index fields are left at the defaults. A ConfigStoreError from the store passes on to
// SaveClicked.
void TVantora_broadcast::CollectBroadcastSettings() {
  broadcast_settings s;
  encoder_params& e = s.EncoderParams;
  // A list without a selection gives -1, which the cast turns into 255.
  s.Preset = static_cast<std::uint8_t>(PresetList->currentIndex());
  s.Customize = CustomizeCheck->isChecked();
  s.StreamType = static_cast<std::uint8_t>(StreamTypeList->currentIndex());
  s.TVEncode = static_cast<std::uint8_t>(VideoFormatList->currentIndex());
  e.FrameRate = FrameRateEdit->value();
  e.VideoBitrate = VideoBitrateEdit->value();
  // The audio bit rate has no control of its own and is taken from the text of the selected
  // format.
  e.AudioBitrate = ParseKbps(AudioFormatList->currentText());
  s.VideoFrameSize = static_cast<std::uint8_t>(FrameSizeList->currentIndex());
  s.VideoFrameSizeTXT = FrameSizeList->currentText();
  e.Quality = static_cast<std::uint32_t>(QualityEdit->value());
  s.VideoCodecName = VideoCodecList->currentText();
  s.AudioCodecName = AudioCodecList->currentText();
  s.AudioCodecFormat = AudioFormatList->currentText();
  s.BrodcastPort = PortEdit->value();
  s.MaxClients = static_cast<std::uint8_t>(MaxClientsEdit->value());
  s.DisablePreview = DisablePreviewCheck->isChecked();
  s.SaveBrodcast = SaveToFileCheck->isChecked();
  s.SplitMinutes = SplitMinutesEdit->value();
  s.SplitMegabytes = SplitMegabytesEdit->value();
  s.BroadcastFolder = FolderEdit->text();
  s.Title = TitleEdit->text();
  s.Author = AuthorEdit->text();
  s.Copyright = CopyrightEdit->text();
  s.Description = DescriptionEdit->text();
  SaveBroadcastSettings(inifile, SourceNumber, s);
}

void TVantora_broadcast::ChooseFolder() {
  const std::optional<QString> folder =
      prompts_.ChooseFolder(QStringLiteral("Choose the path for saving capture files :"), FolderEdit->text());
  // Without a chosen folder the field keeps its text.
  if (folder) FolderEdit->setText(*folder);
}

void TVantora_broadcast::HelpLinkClick() {
  const QUrl url = HelpUrl();
  // openUrl_, when set, takes the place of the desktop's own opener.
  const bool opened = openUrl_ ? openUrl_(url) : QDesktopServices::openUrl(url);
  if (!opened) prompts_.ShowError(QStringLiteral("The help page %1 cannot be opened.").arg(url.toLocalFile()));
}

// The port is checked in any case, the folder only when the broadcast is saved to a file, so an
// unusable folder does not block a user who records nothing.
std::optional<QString> TVantora_broadcast::AdvancedProblem() const {
  if (std::optional<QString> problem = PortEdit->Problem()) return problem;
  if (!SaveToFileCheck->isChecked()) return std::nullopt;
  std::optional<QString> problem = FolderWriteProblem(EffectiveBroadcastFolder(FolderEdit->text().trimmed()));
  if (problem) WriteLog(QStringLiteral("Err - Broadcast folder refused: ") + *problem);
  return problem;
}

// In broadcast mode both checks come before the first write, so a refused value leaves the store
// untouched. The tab with the problem is brought to the front before the message appears.
void TVantora_broadcast::SaveClicked() {
  if (DialogMode == Mode::BroadcastSettings) {
    if (const std::optional<QString> problem = AdvancedProblem()) {
      PageControl->setCurrentWidget(AdvancedTab);
      prompts_.ShowError(*problem);
      return;
    }
    if (const QString problem = RelayTab->Problem(); !problem.isEmpty()) {
      PageControl->setCurrentWidget(RelayTab);
      prompts_.ShowError(problem);
      return;
    }
  }
  try {
    if (DialogMode == Mode::BroadcastSettings) {
      CollectBroadcastSettings();
      RelayTab->Save(inifile, SourceNumber);
    } else {
      // The capture settings are stored first; if that throws, they are not applied and the dialog
      // stays open.
      SaveCaptureSettings();
      ApplyCaptureSettings();
    }
  } catch (const ConfigStoreError& e) {
    // The dialog stays open with the user's values, so nothing is lost.
    WriteLog(QStringLiteral("Err - Settings write failed: ") + QString::fromUtf8(e.what()));
    prompts_.ShowError(QStringLiteral("The settings could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  // Reached only when nothing threw; it tells reject that there is nothing to restore.
  saved_ = true;
  accept();
}

// Also runs for Escape and the window's close button, which QDialog sends here. In capture mode
// the changes are already live on the device, so leaving without saving has to put it back. The
// flags are then cleared for the next showing.
void TVantora_broadcast::reject() {
  if (DialogMode == Mode::CaptureDeviceSettings && !saved_) RestoreCaptureDevice();
  saved_ = false;
  changed_ = false;
  QDialog::reject();
}

}  // namespace vantora
