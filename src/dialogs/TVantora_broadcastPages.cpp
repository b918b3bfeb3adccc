// The dialog's windows and controls, with their captions, hints, ranges and
// initial values.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Log.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/PortBox.h"
#include "dialogs/RelayPage.h"
#include "presets/StreamingPresets.h"
#include "dialogs/TVantora_broadcast.h"

namespace vantora {
namespace {

using dialog::Caption;
using dialog::Named;

}  // namespace

// Builds the tabs first, then the buttons, and connects signals last. The builders set values and
// add rows, which makes Qt emit change signals; as the handlers are not connected yet, none of
// them runs against a half-built dialog. The connect calls also need the member pointers that the
// builders fill in.
TVantora_broadcast::TVantora_broadcast(QWidget* parent, ConfigStore& store, UserPrompts& prompts, UrlOpener openUrl)
    : QDialog(parent), inifile(store), prompts_(prompts), openUrl_(std::move(openUrl)) {
  WriteLog(QStringLiteral("Inf - Creating Broadcasting Settings Window  ..."));
  setWindowTitle(QStringLiteral("Keldor Vantora - Broadcast Settings"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  PageControl = Named(new QTabWidget, "PageControl");
  // The pages start without a parent; addTab gives them to PageControl, which owns them from then
  // on.
  auto* stream = new QWidget;
  auto* advanced = new QWidget;
  // Remembered so that this tab can be found by its widget, which stays valid even if tab
  // positions change.
  AdvancedTab = advanced;
  BuildStreamPage(stream);
  BuildAdvancedPage(advanced);
  // The order of the addTab calls sets the tab positions: stream 0, advanced 1, capture device 2,
  // image and sound 3, TV card 4 and relay 5.
  PageControl->addTab(stream, QStringLiteral("Stream Settings"));
  PageControl->addTab(advanced, QStringLiteral("Advanced Settings"));
  auto* device = new QWidget;
  auto* imageSound = new QWidget;
  auto* tvCard = new QWidget;
  BuildCaptureDevicePage(device);
  BuildImageSoundPage(imageSound);
  BuildTvCardPage(tvCard);
  PageControl->addTab(device, QStringLiteral("Capture Device Settings"));
  // The doubled ampersand shows as one; a single one would be taken as a shortcut marker and
  // vanish from the caption.
  PageControl->addTab(imageSound, QStringLiteral("Image && Sound Settings"));
  PageControl->addTab(tvCard, QStringLiteral("TV Card Settings"));
  RelayTab = Named(new RelayPage, "RelayPage");
  PageControl->addTab(RelayTab, QStringLiteral("Relay"));

  SaveButton = Named(new QPushButton(QStringLiteral("Save")), "SaveButton");
  SaveButton->setToolTip(QStringLiteral("Save changes"));
  CancelButton = Named(new QPushButton(QStringLiteral("Cancel")), "CancelButton");
  CancelButton->setToolTip(QStringLiteral("Cancel changes"));
  auto* buttons = new QHBoxLayout;
  // The stretch comes before the buttons and so pushes them to the right edge.
  buttons->addStretch();
  buttons->addWidget(SaveButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  // Ties the window to its size hint: the user cannot resize it, and it grows or shrinks by itself
  // when controls are shown or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ConnectControls();
  ConnectCaptureControls();
}

// No manual deletes are needed, as the controls belong to the dialog through Qt's parent tree.
TVantora_broadcast::~TVantora_broadcast() = default;

// The left group holds the preset, its summary and the video format; the right group holds the
// values that can replace those of the preset. CustomizeCheck starts unticked and the controls
// under it start disabled, so the two agree when the page opens.
void TVantora_broadcast::BuildStreamPage(QWidget* page) {
  auto* presets = new QGroupBox(QStringLiteral("Streaming Presets"));
  PresetList = Named(new QComboBox, "PresetList");
  PresetList->addItems(PresetNames());
  SummaryMemo = Named(new QPlainTextEdit, "SummaryMemo");
  SummaryMemo->setReadOnly(true);
  // Keeps each summary line on one row, which the height below counts on. With a line spacing of
  // 16 and a frame of 1 pixel it comes to 15 * 16 + 2 * 1 + 8 = 250 pixels.
  SummaryMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Room for the whole summary without scrolling.
  SummaryMemo->setMinimumHeight(SummaryMemo->fontMetrics().lineSpacing() * 15 + 2 * SummaryMemo->frameWidth() + 8);
  VideoFormatList = Named(new QComboBox, "VideoFormatList");
  // The namespace is required: inside the class the plain name means the member list box, which
  // hides the free function of the same name. The same holds for StreamTypeList and FrameSizeList
  // below.
  VideoFormatList->addItems(vantora::VideoFormatList());
  // The PAL row goes with PalFrameRate in the box below; change one and the other must follow, or
  // the page opens with a format and a rate that do not match.
  VideoFormatList->setCurrentIndex(vfPAL);
  FrameRateEdit = Named(new QDoubleSpinBox, "FrameRateEdit");
  FrameRateEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  FrameRateEdit->setRange(0, 60);
  // Two decimals are enough to hold a rate such as 29.97; a value with more digits is rounded when
  // it is set.
  FrameRateEdit->setDecimals(2);
  FrameRateEdit->setValue(PalFrameRate);
  // The rate is shown but cannot be typed while the box is disabled.
  FrameRateEdit->setEnabled(false);
  auto* left = new QGridLayout(presets);
  left->addWidget(PresetList, 0, 0, 1, 3);
  left->addWidget(SummaryMemo, 1, 0, 1, 3);
  left->addWidget(Caption("Video Format :"), 2, 0);
  left->addWidget(VideoFormatList, 2, 1, 1, 2);
  left->addWidget(Caption("Frame rate :"), 3, 0);
  left->addWidget(FrameRateEdit, 3, 1);
  left->addWidget(Caption("fps"), 3, 2);

  auto* custom = new QGroupBox;
  CustomizeCheck = Named(new QCheckBox(QStringLiteral("Customize Streaming Preset")), "CustomizeCheck");
  StreamTypeList = Named(new QComboBox, "StreamTypeList");
  StreamTypeList->addItems(vantora::StreamTypeList());
  // The codec and audio format lists get no rows here, unlike the lists filled from the preset
  // functions.
  VideoCodecList = Named(new QComboBox, "VideoCodecList");
  AudioCodecList = Named(new QComboBox, "AudioCodecList");
  AudioFormatList = Named(new QComboBox, "AudioFormatList");
  VideoBitrateEdit = Named(new QSpinBox, "VideoBitrateEdit");
  // The range must come before the value: a new QSpinBox ends at 99, so setting 500 first would
  // leave 99. The step of 5 applies to the arrows and keys only; a typed 503 is accepted.
  VideoBitrateEdit->setRange(10, 12000);
  VideoBitrateEdit->setSingleStep(5);
  VideoBitrateEdit->setValue(500);
  FrameSizeList = Named(new QComboBox, "FrameSizeList");
  FrameSizeList->addItems(vantora::FrameSizeList());
  // Picks the fourth entry by position, so the initial size depends on the order that the
  // FrameSizeList function returns.
  FrameSizeList->setCurrentIndex(3);
  QualityEdit = Named(new QSpinBox, "QualityEdit");
  QualityEdit->setRange(10, 100);
  QualityEdit->setSingleStep(5);
  QualityEdit->setValue(100);
  // The element type is spelled out because the controls are of different classes, and a plain
  // braced list could not settle on one common type.
  for (QWidget* w : std::initializer_list<QWidget*>{StreamTypeList, VideoCodecList, AudioCodecList, AudioFormatList,
                                                    VideoBitrateEdit, FrameSizeList, QualityEdit})
    w->setEnabled(false);
  // Codec names and format descriptions are long; show them whole.
  for (QComboBox* list : {VideoCodecList, AudioCodecList, AudioFormatList}) list->setMinimumContentsLength(28);
  auto* right = new QGridLayout(custom);
  right->addWidget(CustomizeCheck, 0, 0, 1, 3);
  right->addWidget(Caption("Broadcast streams :"), 1, 0);
  right->addWidget(StreamTypeList, 1, 1, 1, 2);
  right->addWidget(Caption("Video Codec :"), 2, 0);
  right->addWidget(VideoCodecList, 2, 1, 1, 2);
  right->addWidget(Caption("Audio Codec :"), 3, 0);
  right->addWidget(AudioCodecList, 3, 1, 1, 2);
  right->addWidget(Caption("Audio Format :"), 4, 0);
  right->addWidget(AudioFormatList, 4, 1, 1, 2);
  right->addWidget(Caption("Video Bitrate :"), 5, 0);
  right->addWidget(VideoBitrateEdit, 5, 1);
  right->addWidget(Caption("Kbps"), 5, 2);
  right->addWidget(Caption("Frame Size :"), 6, 0);
  right->addWidget(FrameSizeList, 6, 1);
  right->addWidget(Caption("Quality :"), 7, 0);
  right->addWidget(QualityEdit, 7, 1);

  HelpLink = Named(
      new LinkLabel(QStringLiteral("For more details how to configure the broadcast settings, please click here.")),
      "HelpLink");

  auto* groups = new QHBoxLayout;
  groups->addWidget(presets);
  groups->addWidget(custom);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(groups);
  layout->addWidget(HelpLink);
}

// The top group covers the port, the client limit and saving to a file; the lower one holds the
// texts that describe the broadcast. The folder and split controls depend on SaveToFileCheck,
// which starts unticked, so they start disabled.
void TVantora_broadcast::BuildAdvancedPage(QWidget* page) {
  auto* advanced = new QGroupBox(QStringLiteral("Advanced Settings"));
  PortEdit = Named(new PortBox, "PortEdit");
  PortEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  PortEdit->setValue(80);
  MaxClientsEdit = Named(new QSpinBox, "MaxClientsEdit");
  // Typing or setting more than 50 is not possible; the box clamps to the range.
  MaxClientsEdit->setRange(0, 50);
  MaxClientsEdit->setValue(5);
  DisablePreviewCheck = Named(new QCheckBox(QStringLiteral("Disable video and audio preview while broadcasting")),
                              "DisablePreviewCheck");
  SaveToFileCheck = Named(new QCheckBox(QStringLiteral("Save broadcast to local file")), "SaveToFileCheck");
  // The captions of the saving rows are kept in members so that they can be greyed out along with
  // their controls.
  FolderLabel = Named(Caption("Broadcast Store Folder :"), "FolderLabel");
  FolderEdit = Named(new QLineEdit, "FolderEdit");
  FolderButton = Named(new QToolButton, "FolderButton");
  FolderButton->setText(QStringLiteral("..."));
  SplitLabel = Named(Caption("New file every :"), "SplitLabel");
  SplitMinutesEdit = Named(new QSpinBox, "SplitMinutesEdit");
  // Up to one day, 1440 minutes. Qt shows the special text in place of the number at the minimum,
  // so 0 reads as "never by time". Raising the minimum to 1 would make that text stand for one
  // minute.
  SplitMinutesEdit->setRange(0, 24 * 60);
  SplitMinutesEdit->setSuffix(QStringLiteral(" min"));
  SplitMinutesEdit->setSpecialValueText(QStringLiteral("never by time"));
  SplitMegabytesEdit = Named(new QSpinBox, "SplitMegabytesEdit");
  // Up to 1048576 MB, which is 1 TB counted in steps of 1024. As with the minutes, the minimum of
  // 0 carries the special text, so it has to stay 0.
  SplitMegabytesEdit->setRange(0, 1024 * 1024);
  SplitMegabytesEdit->setSuffix(QStringLiteral(" MB"));
  SplitMegabytesEdit->setSpecialValueText(QStringLiteral("never by size"));
  // Enable or disable these six together; a new control for saving belongs in this list too.
  for (QWidget* w : std::initializer_list<QWidget*>{FolderLabel, FolderEdit, FolderButton, SplitLabel, SplitMinutesEdit,
                                                    SplitMegabytesEdit})
    w->setEnabled(false);
  auto* a = new QGridLayout(advanced);
  a->addWidget(Caption("Broadcast port number :"), 0, 0);
  a->addWidget(PortEdit, 0, 1);
  a->addWidget(Caption("Maximum number of clients :"), 1, 0);
  a->addWidget(MaxClientsEdit, 1, 1);
  a->addWidget(DisablePreviewCheck, 2, 0, 1, 3);
  a->addWidget(SaveToFileCheck, 3, 0, 1, 3);
  a->addWidget(FolderLabel, 4, 0);
  a->addWidget(FolderEdit, 4, 1);
  a->addWidget(FolderButton, 4, 2);
  // Both split limits share one cell that spans columns 1 and 2, so the pair is as wide as the
  // folder box and its button above. They are separate values, and either can be left at 0.
  auto* split = new QHBoxLayout;
  split->addWidget(SplitMinutesEdit);
  split->addWidget(SplitMegabytesEdit);
  a->addWidget(SplitLabel, 5, 0);
  a->addLayout(split, 5, 1, 1, 2);

  auto* display = new QGroupBox(QStringLiteral("Display Information"));
  TitleEdit = Named(new QLineEdit, "TitleEdit");
  AuthorEdit = Named(new QLineEdit(QStringLiteral("Keldor Vantora")), "AuthorEdit");
  CopyrightEdit = Named(new QLineEdit, "CopyrightEdit");
  DescriptionEdit = Named(new QLineEdit(QStringLiteral("Keldor Vantora Broadcast")), "DescriptionEdit");
  auto* d = new QGridLayout(display);
  d->addWidget(Caption("Title: "), 0, 0);
  d->addWidget(TitleEdit, 0, 1);
  d->addWidget(Caption("Author:"), 1, 0);
  d->addWidget(AuthorEdit, 1, 1);
  d->addWidget(Caption("Copyright:"), 2, 0);
  d->addWidget(CopyrightEdit, 2, 1);
  d->addWidget(Caption("Description:"), 3, 0);
  d->addWidget(DescriptionEdit, 3, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(advanced);
  layout->addWidget(display);
}

}  // namespace vantora
