// The wizard's window: banner, eight pages without tabs, and the buttons.
// Component names are the keys of the language files.

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ProgramFolder.h"
#include "common/UserPrompts.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/PortBox.h"
#include "presets/StreamingPresets.h"
#include "dialogs/Wizard.h"
#include "presets/WizardCards.h"

namespace vantora {
namespace {

// The program's own help pages: the project keeps no web pages of its own.
QUrl HelpPage(const QString& page) { return QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("help/") + page); }

// Returns the same pointer with its own type, so a widget can be created, named and assigned to
// its member in one expression. Changing a name breaks its link to the language files.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Word wrap lets the long texts, and translations of other lengths, fit the width of the dialog.
QLabel* Text(const char* name, const QString& text, QWidget* parent) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setWordWrap(true);
  return label;
}

// The picture comes from the current widget style, so no image file is needed. The caller connects
// the click.
QToolButton* PictureButton(const char* name, QStyle::StandardPixmap picture, QWidget* parent) {
  auto* button = Named(new QToolButton(parent), name);
  button->setIcon(parent->style()->standardIcon(picture));
  button->setIconSize(QSize(32, 32));
  return button;
}

}  // namespace

// Creates the widgets that the other methods reach through the member pointers. Those pointers are
// null until this has run, so it has to come before the lists are filled or settings are loaded.
void TVantora_Wizard::BuildPages() {
  setWindowTitle(QStringLiteral("Keldor Vantora - Source Configuration Wizard"));
  // Passing the dialog installs this as its layout, which BuildButtons later fetches through
  // layout().
  auto* layout = new QVBoxLayout(this);
  auto* banner = Named(new QFrame(this), "Image1");
  banner->setFixedHeight(56);
  banner->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c3f6e, stop:1 #6f9fd8);"));
  layout->addWidget(banner);
  pages_ = Named(new QStackedWidget(this), "PageControl1");
  // The order of these calls must match the Page enum, because a page's position in the stack is
  // its number: the welcome page is 0, the devices page 4 and the cancelled page 7. A new page
  // needs its place in both.
  pages_->addWidget(BuildWelcomePage());
  pages_->addWidget(BuildSourceTypePage());
  pages_->addWidget(BuildDeviceTypePage());
  pages_->addWidget(BuildCardModelPage());
  pages_->addWidget(BuildDevicesPage());
  pages_->addWidget(BuildBroadcastPage());
  pages_->addWidget(BuildClosingPage(
      QStringLiteral("Label29"),
      QStringLiteral("Keldor Vantora Configuration Wizard has been completed.\n\n\nPlease note that you can customize the "
                     "broadcast settings and \nthe video capture device settings like image settings, sound settings "
                     "and channel number at any time.")));
  pages_->addWidget(
      BuildClosingPage(QStringLiteral("Label30"), QStringLiteral("Keldor Vantora Configuration Wizard has been canceled.")));
  // The stretch factor gives spare height to the pages, so the banner and the button row keep
  // their size when the dialog grows.
  layout->addWidget(pages_, 1);
  // Must follow the creation of the layout, to which it adds its row below the pages.
  BuildButtons();
  resize(560, 470);
}

QWidget* TVantora_Wizard::BuildWelcomePage() {
  // Created without a parent, like the other pages; the stacked widget takes ownership when
  // BuildPages adds it.
  auto* page = Named(new QWidget, "TabSheet1");
  auto* l = new QVBoxLayout(page);
  auto* title = Text("Label1", QStringLiteral("Welcome to Keldor Vantora Configuration Wizard !"), page);
  // font() gives read-only access, so a copy is changed and set back.
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  l->addWidget(title);
  l->addWidget(Text("Label2",
                    QStringLiteral("This Configuration Wizard will setup your streaming source to work correctly and help "
                                   "you customize and optimize Keldor Vantora settings to your needs."),
                    page));
  l->addWidget(Text("Label3",
                    QStringLiteral("Click Next button to continue the configuration wizard or Cancel button to exit the "
                                   "wizard."),
                    page));
  l->addStretch();
  l->addWidget(Text("Label4", QStringLiteral("Thank you for using Keldor Vantora Software !"), page));
  return page;
}

// Offers the two kinds of source. Neither radio button is checked here, and WriteConfiguration
// stores a kind only for a checked one, so a choice has to be made before Finish.
QWidget* TVantora_Wizard::BuildSourceTypePage() {
  auto* page = Named(new QWidget, "TabSheet2");
  auto* l = new QVBoxLayout(page);
  l->addWidget(
      Text("Label5", QStringLiteral("Please select the media source type that you want to use for broadcasting :"), page));
  RadioButton1 = Named(new QRadioButton(QStringLiteral("Video Capture Device (TV card, Webcam, Vivo card)"), page),
                       "RadioButton1");
  RadioButton2 =
      Named(new QRadioButton(QStringLiteral("Multimedia file (AVI, MPEG, MP3, WAV etc)"), page), "RadioButton2");
  QToolButton* picture1 = PictureButton("SpeedButton1", QStyle::SP_ComputerIcon, page);
  QToolButton* picture2 = PictureButton("SpeedButton2", QStyle::SP_FileIcon, page);
  // The two radio buttons sit in separate rows but share the page as parent, and that is what
  // makes Qt treat them as exclusive.
  for (auto [picture, radio] : {std::pair{picture1, RadioButton1}, std::pair{picture2, RadioButton2}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(radio, 1);
    l->addLayout(row);
    // Checking the radio button from code still emits toggled, so a click on the picture takes the
    // same path as a click on the button itself.
    connect(picture, &QToolButton::clicked, radio, [radio] { radio->setChecked(true); });
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      // A change of choice toggles two buttons, one off and one on. Testing the state makes
      // SourceTypeClick run once, for the newly checked one.
      if (on) SourceTypeClick();
    });
  }
  auto* fileRow = new QHBoxLayout;
  FileNameLabel = Text("Label6", QStringLiteral("File Name:"), page);
  FilenameEdit1 = Named(new QLineEdit(page), "FilenameEdit1");
  FileBrowse = Named(new QPushButton(QStringLiteral("..."), page), "FileBrowse");
  FileBrowse->setFixedWidth(32);
  fileRow->addWidget(FileNameLabel);
  fileRow->addWidget(FilenameEdit1, 1);
  fileRow->addWidget(FileBrowse);
  l->addLayout(fileRow);
  l->addStretch();
  connect(FileBrowse, &QPushButton::clicked, this, &TVantora_Wizard::BrowseFile);
  // The file row matters only for a media file, so it starts hidden while nothing is chosen.
  FileNameLabel->setVisible(false);
  FilenameEdit1->setVisible(false);
  FileBrowse->setVisible(false);
  return page;
}

QWidget* TVantora_Wizard::BuildDeviceTypePage() {
  auto* page = Named(new QWidget, "TabSheet3");
  auto* l = new QVBoxLayout(page);
  l->addWidget(Text("Label7",
                    QStringLiteral("Please select the type of your Video Capture Device from the list below :"), page));
  RadioButton3 = Named(new QRadioButton(QStringLiteral("TV Card  ( with analog TV Tuner )"), page), "RadioButton3");
  RadioButton4 = Named(new QRadioButton(QStringLiteral("Combo Card - Graphic Card and TV Card"), page), "RadioButton4");
  RadioButton5 = Named(new QRadioButton(QStringLiteral("Graphic Card with Video Input"), page), "RadioButton5");
  RadioButton6 = Named(new QRadioButton(QStringLiteral("Other Capture Device - Webcam, DVCam"), page), "RadioButton6");
  // The four buttons share one parent and so exclude each other. Of these, WriteSourceDefaults
  // reads RadioButton6 directly: when it is checked, overlay is stored as off.
  for (QRadioButton* radio : {RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
    l->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      // Skips the button being switched off, so each change is handled once.
      if (on) DeviceTypeClick();
    });
  }
  l->addStretch();
  return page;
}

// Builds the fields for both kinds of card on one page. CardListChange then shows the decoder
// fields and the LIVE check box for an encoder card, or the supported cards link for another.
QWidget* TVantora_Wizard::BuildCardModelPage() {
  auto* page = Named(new QWidget, "TabSheet4");
  auto* l = new QVBoxLayout(page);
  l->addWidget(Text("Label8",
                    QStringLiteral("Please select the appropriate TV Card model you are using with Keldor Vantora, from the "
                                   "following list :"),
                    page));
  auto* form = new QFormLayout;
  ComboBox1 = Named(new QComboBox(page), "ComboBox1");
  // Keep the items in the order WizardCardList gives, since the position is stored as the card
  // type. Adding them to the empty list also makes the first one current.
  ComboBox1->addItems(WizardCardList());
  form->addRow(Text("Label9", QStringLiteral("TV Card Type :"), page), ComboBox1);
  l->addLayout(form);
  // What Linux offers for the chosen model: its driver and the path its
  // pictures take.
  auto* linuxSupport = Named(new QLabel(page), "LinuxSupportLabel");
  linuxSupport->setWordWrap(true);
  l->addWidget(linuxSupport);
  auto showLinuxSupport = [this, linuxSupport] {
    // Looks the model up again on each change; a text without a model clears the label rather than
    // leaving the previous card's text.
    const TCardType* card = FindCardModel(ComboBox1->currentText());
    linuxSupport->setText(card ? LinuxSupportText(card->code) : QString());
  };
  // The first entry became current before the connection below exists, so the label needs this one
  // direct call.
  showLinuxSupport();
  // With the label as context object, Qt drops the connection when the label is destroyed, so the
  // captured pointer is not used after that.
  connect(ComboBox1, &QComboBox::currentIndexChanged, linuxSupport, showLinuxSupport);
  // Stored only for encoder cards: at Finish it sets the forced preview and decides whether the
  // card's sound plays during it.
  CheckBox1 =
      Named(new QCheckBox(QStringLiteral("Use LIVE Preview Mode, if available. (bypass MPEG hardware encoder)"), page),
            "CheckBox1");
  CheckBox1->setToolTip(QStringLiteral("Some TV Cards have support for LIVE Preview. \nIn this case the MPEG Hardware "
                                       "Encoder is bypassed and you have a live display."));
  l->addWidget(CheckBox1);
  DecoderHeading = Text("Label10",
                        QStringLiteral("Choose the Video and Audio MPEG Decoders that will be used for Preview Mode, "
                                       "while using TV Card  MPEG Hardware Encoder :"),
                        page);
  l->addWidget(DecoderHeading);
  auto* decoders = new QFormLayout;
  // These labels are kept as members because CardListChange hides them together with their lists;
  // a hidden list would otherwise leave its caption behind.
  VideoDecoderLabel = Text("Label11", QStringLiteral("MPEG Video Decoder :"), page);
  AudioDecoderLabel = Text("Label12", QStringLiteral("MPEG Audio Decoder :"), page);
  ComboBox2 = Named(new QComboBox(page), "ComboBox2");
  ComboBox3 = Named(new QComboBox(page), "ComboBox3");
  decoders->addRow(VideoDecoderLabel, ComboBox2);
  decoders->addRow(AudioDecoderLabel, ComboBox3);
  l->addLayout(decoders);
  SupportedCardsLink = Named(
      new LinkLabel(QStringLiteral("Supported TV Cards and Capture Devices by Keldor Vantora, click for more details"), page),
      "Label13");
  TipsLink = Named(
      new LinkLabel(
          QStringLiteral("Some tips & tricks for configuring this TV card with Keldor Vantora, click for more details"), page),
      "Label14");
  ForumLink = Named(new LinkLabel(QStringLiteral("If you need help configuring your TV card, please click here to "
                                                       "check our Tips&Tricks forum"),
                                        page),
                    "Label15");
  // All three start hidden; CardListChange shows those that fit the selected card.
  for (QLabel* link : {SupportedCardsLink, TipsLink, ForumLink}) {
    l->addWidget(link);
    link->setVisible(false);
  }
  l->addStretch();
  // The member is declared as a plain QLabel, which has no clicked signal. The cast is valid
  // because the object was created as a LinkLabel above; creating another type there would break
  // it.
  connect(static_cast<LinkLabel*>(SupportedCardsLink), &LinkLabel::clicked, this,
          [this] { OpenLink(HelpPage(QStringLiteral("cards.html"))); });
  connect(static_cast<LinkLabel*>(TipsLink), &LinkLabel::clicked, this,
          [this] { OpenLink(HelpPage(QStringLiteral("tips.html"))); });
  QUrl stillStuck = HelpPage(QStringLiteral("tips.html"));
  // The fragment is set separately because fromLocalFile takes a "#" in its argument as part of
  // the file name. The link thus opens the tips page at its "help" anchor.
  stillStuck.setFragment(QStringLiteral("help"));
  connect(static_cast<LinkLabel*>(ForumLink), &LinkLabel::clicked, this, [this, stillStuck] { OpenLink(stillStuck); });
  // Connected last, because CardListChange uses the decoder fields and the links, which must exist
  // by then. The selection made by addItems above therefore does not reach it;
  // LoadWizardDevicePage calls it directly for the stored card.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TVantora_Wizard::CardListChange);
  return page;
}

// Leaves its lists empty: FillDeviceLists fills the three device lists, and FillMixerLists fills
// the mixer destinations in ComboBox8 and their inputs in ComboBox7.
QWidget* TVantora_Wizard::BuildDevicesPage() {
  auto* page = Named(new QWidget, "TabSheet5");
  auto* l = new QVBoxLayout(page);
  l->addWidget(Text("Label16", QStringLiteral("Choose the desired name for this capture device to be used :"), page));
  auto* nameForm = new QFormLayout;
  // If this is left blank, WriteSourceDefaults keeps the device name that is already stored.
  Edit1 = Named(new QLineEdit(page), "Edit1");
  nameForm->addRow(Text("Label17", QStringLiteral("Capture Device Name :"), page), Edit1);
  l->addLayout(nameForm);
  l->addWidget(
      Text("Label18", QStringLiteral("Please choose the Video Capture Device and the Audio Capture Source :"), page));
  auto* form = new QFormLayout;
  ComboBox4 = Named(new QComboBox(page), "ComboBox4");
  ComboBox5 = Named(new QComboBox(page), "ComboBox5");
  ComboBox6 = Named(new QComboBox(page), "ComboBox6");
  form->addRow(Text("Label19", QStringLiteral("Video Capture Source :"), page), ComboBox4);
  form->addRow(Text("Label20", QStringLiteral("Audio Capture Source :"), page), ComboBox5);
  form->addRow(Text("Label21", QStringLiteral("Audio Rendering Device :"), page), ComboBox6);
  l->addLayout(form);
  auto* mixerRow = new QHBoxLayout;
  SoundPlaybackLabel = Text("Label22", QStringLiteral("Sound Playback Input :"), page);
  ComboBox7 = Named(new QComboBox(page), "ComboBox7");
  ComboBox8 = Named(new QComboBox(page), "ComboBox8");
  MoreSoundButton = Named(new QPushButton(QStringLiteral("More sound settings..."), page), "Button1");
  mixerRow->addWidget(SoundPlaybackLabel);
  mixerRow->addWidget(ComboBox7, 1);
  mixerRow->addWidget(ComboBox8, 1);
  mixerRow->addWidget(MoreSoundButton);
  l->addLayout(mixerRow);
  // The sound playback row starts hidden as a whole. Its lists can still be filled and selected
  // while hidden, and Finish reads the position in ComboBox7.
  for (QWidget* w : std::initializer_list<QWidget*>{SoundPlaybackLabel, ComboBox7, ComboBox8, MoreSoundButton}) {
    w->setVisible(false);
  }
  l->addStretch();
  // activated is emitted only for a choice by the user. Selections made by LoadWizardDevicePage or
  // ApplyCardRule therefore do not switch the mixer.
  connect(ComboBox5, &QComboBox::activated, this, &TVantora_Wizard::AudioCaptureChange);
  return page;
}

// Gathers the values that WriteConfiguration stores for either kind of source, capture device or
// media file.
QWidget* TVantora_Wizard::BuildBroadcastPage() {
  auto* page = Named(new QWidget, "TabSheet6");
  auto* l = new QVBoxLayout(page);
  l->addWidget(Text("Label23",
                    QStringLiteral("Please select the broadcast settings that you want to be used for streaming:\n   "
                                   "(please note that you can customize the broadcast settings at any time)"),
                    page));
  auto* form = new QFormLayout;
  ComboBox9 = Named(new QComboBox(page), "ComboBox9");
  // The position in this list is the preset number that Finish stores, so the items must stay in
  // the order of PresetNames().
  ComboBox9->addItems(PresetNames());
  ComboBox9->setCurrentIndex(DefaultPreset);
  form->addRow(Text("Label24", QStringLiteral("Stream preset :"), page), ComboBox9);
  Edit2 = Named(new QLineEdit(page), "Edit2");
  form->addRow(Text("Label25", QStringLiteral("Broadcast Title:"), page), Edit2);
  auto* portRow = new QHBoxLayout;
  SpinEdit1 = Named(new PortBox(page), "SpinEdit1");
  // Only a starting value; the user can change it or have FindFreePort look for another.
  SpinEdit1->setValue(80);
  auto* findPort = Named(new QPushButton(QStringLiteral("Find free port"), page), "Button2");
  portRow->addWidget(SpinEdit1);
  portRow->addWidget(findPort);
  portRow->addStretch();
  form->addRow(Text("Label26", QStringLiteral("Broadcast port number :"), page), portRow);
  auto* folderRow = new QHBoxLayout;
  DirectoryEdit1 = Named(new QLineEdit(page), "DirectoryEdit1");
  auto* folderBrowse = Named(new QPushButton(QStringLiteral("..."), page), "FolderBrowse");
  folderBrowse->setFixedWidth(32);
  folderRow->addWidget(DirectoryEdit1, 1);
  folderRow->addWidget(folderBrowse);
  form->addRow(Text("Label27", QStringLiteral("Broadcast Store Folder :"), page), folderRow);
  auto* countryRow = new QHBoxLayout;
  // Filled elsewhere. Each item needs its country number as item data, because WriteConfiguration
  // stores currentData() and not the text or position; an item without data would store 0.
  ComboBox10 = Named(new QComboBox(page), "ComboBox10");
  auto* info = Named(new QPushButton(QStringLiteral("Info..."), page), "Button3");
  info->setToolTip(QStringLiteral("Tips regarding Country selection"));
  countryRow->addWidget(ComboBox10, 1);
  countryRow->addWidget(info);
  form->addRow(Text("Label28", QStringLiteral("Your Country :"), page), countryRow);
  l->addLayout(form);
  l->addStretch();
  connect(findPort, &QPushButton::clicked, this, &TVantora_Wizard::FindFreePort);
  connect(folderBrowse, &QPushButton::clicked, this, &TVantora_Wizard::BrowseFolder);
  connect(info, &QPushButton::clicked, this, [this] {
    services_.prompts->ShowMessage(QStringLiteral(
        "For some countries the sound and video might not work correctly because the TV Cable providers don`t use the "
        "official country Video Standard for the channels that they provide. For example Romania has PAL DK and some "
        "providers are using PAL-BG (like in Germany) for their channels. So you`ll have to change the country to other "
        "value."));
  });
  return page;
}

// Serves both the completed and the cancelled page, which differ only in the label's name and
// text. The name belongs to the label, not to the page.
QWidget* TVantora_Wizard::BuildClosingPage(const QString& objectName, const QString& text) {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  auto* label = new QLabel(text, page);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  l->addWidget(label);
  l->addStretch();
  return page;
}

// The buttons are children of the dialog and not of a page, so the same ones stay in view while
// the pages change.
void TVantora_Wizard::BuildButtons() {
  auto* row = new QHBoxLayout;
  auto* version = Named(new QLabel(QStringLiteral("Keldor Vantora 1.91"), this), "LabelVersion");
  // Disabled only to draw the version in the style's grey.
  version->setEnabled(false);
  btnBack = Named(new QPushButton(QStringLiteral("< Back"), this), "btnBack");
  btnNext = Named(new QPushButton(QStringLiteral("Next >"), this), "btnNext");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  // Enter presses Next, unless another push button has the focus.
  btnNext->setDefault(true);
  // The stretch makes the version label take the spare width, which pushes the three buttons to
  // the right edge.
  row->addWidget(version, 1);
  row->addWidget(btnBack);
  row->addWidget(btnNext);
  row->addWidget(btnCancel);
  // The cast relies on BuildPages having installed a QVBoxLayout. Without a layout this would be a
  // null pointer, and with another kind the cast would be invalid.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(btnBack, &QPushButton::clicked, this, &TVantora_Wizard::btnBackClick);
  connect(btnNext, &QPushButton::clicked, this, &TVantora_Wizard::btnNextClick);
  connect(btnCancel, &QPushButton::clicked, this, &TVantora_Wizard::btnCancelClick);
}

}  // namespace vantora
