// TV cards in the wizard: the card list and model table, each card rule with
// the audio devices it picks and the switches it stores, encoder cards with
// and without LIVE preview, decoder preselection and the mixer inputs.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

#include "presets/WizardCards.h"
#include "dialogs/WizardFixture.h"
#include "support/MemoryStore.h"

namespace vantora::test {
namespace {

using WizardCards = WizardFixture;

// The names offered to the user and the table of models are kept apart, so a name without a model
// would show only when it is chosen. Some names end in a blank, which the lookup has to ignore.
TEST(WizardCardTable, ListEntriesFindTheirModelsAfterTrimming) {
  const QStringList list = WizardCardList();
  ASSERT_EQ(list.size(), 42);
  EXPECT_EQ(list.front(), QStringLiteral("Generic TV Card (NO Hardware Encoder)"));
  EXPECT_EQ(list[31], QStringLiteral("Pinnacle PCTV USB2 "));
  EXPECT_EQ(list.back(), QStringLiteral("WinFast LeadTek USB II Deluxe "));
  for (const QString& entry : list) EXPECT_NE(FindCardModel(entry), nullptr) << entry.toStdString();
  // One more than the list has entries: the model with code 21 is known to the table but not
  // offered, as the checks below show.
  EXPECT_EQ(CardModels().size(), 43u);
  EXPECT_EQ(FindCardModel(QStringLiteral("Pinnacle PCTV USB2 "))->code, 42);
  EXPECT_EQ(FindCardModel(QStringLiteral("NVIDIA DualTV"))->code, 21);
  EXPECT_FALSE(list.contains(QStringLiteral("NVIDIA DualTV")));
  EXPECT_EQ(FindCardModel(QStringLiteral("Unknown card")), nullptr);
  for (const TCardType& card : CardModels()) {
    // The code alone divides the models: up to 21 they have an encoder, above that they have none.
    // A new model needs a code on the proper side and a rule that agrees with it.
    EXPECT_EQ(CardHasEncoder(card), card.code <= 21) << card.name;
    EXPECT_EQ(card.rule == CardRule::Encoder || card.rule == CardRule::Encoder88x, CardHasEncoder(card)) << card.name;
  }
}

TEST_F(WizardCards, CardPageShowsEncoderControlsOnlyForEncoderCards) {
  Open();
  ToDeviceChoice("RadioButton3");
  ASSERT_EQ(Page(), TVantora_Wizard::pgCardModel);
  EXPECT_EQ(List("ComboBox1")->currentIndex(), 0);
  // isHidden() tells whether the control itself was hidden. isVisible() would also depend on the
  // windows around it being shown.
  EXPECT_TRUE(C<QCheckBox>("CheckBox1")->isHidden());
  EXPECT_FALSE(C<QLabel>("Label13")->isHidden());
  EXPECT_TRUE(C<QLabel>("Label15")->isHidden());
  // Choosing a card swaps the controls at once, without leaving the page. The link labels are
  // exchanged as well: this card shows Label15, the first one Label13 and the next one Label14.
  SelectCard(QStringLiteral("Hauppauge PVR 150"));
  EXPECT_FALSE(C<QCheckBox>("CheckBox1")->isHidden());
  EXPECT_FALSE(List("ComboBox2")->isHidden());
  EXPECT_TRUE(C<QLabel>("Label13")->isHidden());
  EXPECT_FALSE(C<QLabel>("Label15")->isHidden());
  SelectCard(QStringLiteral("Medion MD 8800 TV Card with Philips Saa7131"));
  EXPECT_FALSE(C<QLabel>("Label14")->isHidden());
  EXPECT_TRUE(C<QLabel>("Label15")->isHidden());
}

TEST_F(WizardCards, EachCardRuleStoresItsSwitchesAndPicksItsAudioDevices) {
  devices_[DeviceCategory::AudioInput] = {{"Line In", "a0"}, {"WinTV HVR Audio", "a1"}};
  // The device names are made to fit the card rules, one for each way of matching, and their order
  // matters: the expected rendering number in a case is the place in this list, from "r0" = 0 to
  // "r5" = 5.
  devices_[DeviceCategory::KsAudio] = {{"Vantora Virtual TV Audio", "r0"}, {"EMP Audio Device", "r1"},
                                       {"USB Audio Device", "r2"},         {"Pinnacle USB2 2821 Audio", "r3"},
                                       {"Cinergy 200 USB Audio", "r4"},    {"WinTV 88x Audio Capture", "r5"}};
  ownAudio_.insert(QStringLiteral("vantora:virtual/tv-card"));
  struct Case {
    const char* card;
    bool dxs, streamRender, renderClock;
    // Places in the two device lists above, not codes. The one case with capture 1 picks the
    // second audio input, and the others stay on the first.
    int rendering, capture;
    bool overlay;
  };
  const Case cases[] = {
      {"Generic TV Card (NO Hardware Encoder)", false, false, false, 0, 0, true},
      {"Generic USB 2.0 TV Card", true, true, true, 1, 0, true},
      {"GoodWay USB 2.0 CuteBox", true, true, true, 1, 0, true},
      {"Pinnacle PCTV USB2 ", true, true, true, 3, 0, true},
      {"TerraTec Cinergy 250 USB", true, true, true, 4, 0, true},
      {"Hauppauge HVR 900 (analog)", false, true, true, 2, 1, true},
      {"Prodigy Hybrid TV USB (analog)", false, true, true, 2, 0, true},
      {"Hauppauge HVR 1100 (analog)", false, true, true, 5, 0, true},
      {"Medion MD 8800 TV Card with Philips Saa7131", false, false, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Adds the card name to each failure in this round, since all cases run through the same
    // lines.
    SCOPED_TRACE(c.card);
    Open();
    ToDeviceChoice("RadioButton3");
    List("ComboBox4")->setCurrentIndex(1);
    SelectCard(QString::fromLatin1(c.card));
    Next();
    ASSERT_EQ(Page(), TVantora_Wizard::pgDevices);
    List("ComboBox4")->setCurrentIndex(1);
    FinishFromDevices();
    EXPECT_EQ(Bool(keys::DirectXSound), c.dxs);
    EXPECT_EQ(Bool(keys::StreamRenderAudio), c.streamRender);
    EXPECT_EQ(Bool(keys::RenderAudioClock), c.renderClock);
    // The sound takes one of two ways, so this switch is the opposite of the stream switch for
    // each card in the table.
    EXPECT_EQ(Bool(keys::AudioPinRendering), !c.streamRender);  // the card has its own audio pin
    EXPECT_EQ(Int(keys::StreamRendering), c.rendering);
    EXPECT_EQ(Int(keys::AudioCapture), c.capture);
    EXPECT_EQ(Bool(keys::Overlay), c.overlay);
    EXPECT_FALSE(Bool(keys::VMR));
    EXPECT_TRUE(Bool(keys::MpegDisabled));
    // What is stored is the place in the wizard's list and not the model code. Entry 31 of that
    // list, for example, has code 42.
    EXPECT_EQ(Int(keys::TVCardType), WizardCardList().indexOf(QString::fromLatin1(c.card)));
    // The encoder type must be absent and not merely zero, because none of these cards has an
    // encoder.
    EXPECT_FALSE(Stored(keys::MPEGType));
    // Clears what this round stored, so the next card starts fresh and cannot pass on values left
    // by the one before.
    store_->DeleteSubTree(keys::Session);
  }
}

TEST_F(WizardCards, UsbCardStoresItsSwitchesWhateverRenderingDevicesExist) {
  // With no rendering device there is nothing to match by name, so the three switches checked
  // below can come only from the rule of the card.
  devices_[DeviceCategory::KsAudio].clear();
  Open();
  ToDeviceChoice("RadioButton3");
  SelectCard(QStringLiteral("Generic USB 2.0 TV Card"));
  Next();
  FinishFromDevices();
  EXPECT_TRUE(Bool(keys::DirectXSound));
  EXPECT_TRUE(Bool(keys::StreamRenderAudio));
  EXPECT_TRUE(Bool(keys::RenderAudioClock));
}

TEST_F(WizardCards, EncoderCardsStoreLivePreviewAndTheirAudioPath) {
  devices_[DeviceCategory::KsAudio] = {{"Vantora Virtual TV Audio", "r0"}, {"WinTV 88x Audio Capture", "r1"}};
  // The order is deliberate: the entry expected to be preselected is the last one, so simply
  // keeping the first would fail.
  videoDecoders_ = {QStringLiteral("libav MPEG-2 video decoder"), QStringLiteral("CyberLink Video Decoder"),
                    QStringLiteral("InterVideo Video Decoder")};
  audioDecoders_ = {QStringLiteral("libav MP2 (MPEG audio layer 2) decoder"), QStringLiteral("Cyberlink Audio Decoder")};
  struct Case {
    const char* card;
    bool live;
    int code;
    // Which way the sound takes with live preview on: card 20 uses the stream, card 4 its audio
    // pin. With live preview off, both are false.
    bool streamRender, audioPin;
  };
  const Case cases[] = {
      {"Hauppauge HVR 1300 (analog)", true, 20, true, false},
      {"Hauppauge HVR 1300 (analog)", false, 20, false, false},
      {"Hauppauge PVR 150", true, 4, false, true},
      {"Hauppauge PVR 150", false, 4, false, false},
  };
  for (const Case& c : cases) {
    // The table holds each card twice, so the live state is added to tell the two rounds apart in
    // a failure.
    SCOPED_TRACE(std::string(c.card) + (c.live ? " LIVE" : ""));
    Open();
    ToDeviceChoice("RadioButton3");
    SelectCard(QString::fromLatin1(c.card));
    // The decoders are checked while the card page is still open, which shows that they are
    // preselected before the user touches the lists.
    EXPECT_EQ(List("ComboBox2")->currentText(), QStringLiteral("InterVideo Video Decoder"));
    EXPECT_EQ(List("ComboBox3")->currentText(), QStringLiteral("Cyberlink Audio Decoder"));
    C<QCheckBox>("CheckBox1")->setChecked(c.live);
    Next();
    FinishFromDevices();
    EXPECT_EQ(Int(keys::MPEGType), c.code);
    EXPECT_FALSE(Bool(keys::MpegDisabled));
    EXPECT_EQ(Bool(keys::ForcePreview), c.live);
    EXPECT_TRUE(Bool(keys::AudioClock));
    EXPECT_TRUE(Bool(keys::RecAudioClock));
    EXPECT_EQ(Bool(keys::StreamRenderAudio), c.streamRender);
    EXPECT_EQ(Bool(keys::AudioPinRendering), c.audioPin);
    // Card 20 finds its sound device at place 1 with or without live preview. Card 4 stays at 0.
    EXPECT_EQ(Int(keys::StreamRendering), c.code == 20 ? 1 : 0);
    EXPECT_EQ(Text(keys::VideoDecoder), QStringLiteral("InterVideo Video Decoder"));
    EXPECT_EQ(Text(keys::AudioDecoder), QStringLiteral("Cyberlink Audio Decoder"));
    store_->DeleteSubTree(keys::Session);
  }
}

TEST_F(WizardCards, StoredDecodersAreSelectedAgainAndMissingDecodersLeaveListsEmpty) {
  videoDecoders_ = {QStringLiteral("libav MPEG-2 video decoder"), QStringLiteral("InterVideo Video Decoder")};
  audioDecoders_ = {QStringLiteral("libav MP2 (MPEG audio layer 2) decoder")};
  // Only the beginning of the name and in other letter case, yet it must select the first entry.
  // It also has to win over the second entry, which would be preselected if nothing were stored.
  store_->WriteString(K(keys::VideoDecoder), QStringLiteral("libav mpeg-2"));
  Open();
  EXPECT_EQ(List("ComboBox2")->currentIndex(), 0);
  EXPECT_EQ(List("ComboBox3")->currentIndex(), 0);  // neither Intervideo nor Cyberlink: first stays

  // The names are still in the fixture, so an empty list after opening again comes from the
  // missing decoders alone.
  decodersAvailable_ = false;
  Open();
  EXPECT_EQ(List("ComboBox2")->count(), 0);
}

TEST_F(WizardCards, MixerInputsPreselectLineOrWaveAndRepairAStoredPosition) {
  // Each mixer has a name and its destinations, and each destination has its inputs. The input
  // list shows the destination first and then the inputs, so "Capture" with "Line" and "Mic" gives
  // 3 entries.
  mixer_.mixers = {{"Vantora Test Tone", {{"Playback", {"Master", "Wave"}}, {"Capture", {"Line", "Mic"}}}},
                   {"Second Card", {{"Playback", {"PCM", "Wave", "Wave"}}}}};
  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundDestination), 1);
  Open();
  QComboBox* inputs = List("ComboBox7");
  EXPECT_EQ(List("ComboBox8")->count(), 2);
  EXPECT_EQ(inputs->count(), 3);
  EXPECT_EQ(inputs->itemText(0), QStringLiteral("Capture"));
  EXPECT_EQ(inputs->currentIndex(), 1);  // starts with "LINE"

  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundMixer), 1);
  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundDestination), 0);
  // Position 7 lies beyond the 4 entries of this destination. Opening must fall back to 0 and also
  // write the 0 to the store at once.
  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundSoundInput), 7);
  Open();
  EXPECT_EQ(List("ComboBox7")->currentIndex(), 0);
  EXPECT_EQ(store_->ReadInteger(keys::Device0Key(keys::PlaybackSoundSoundInput), -1), 0);

  // Removes the repaired position, which would otherwise count as the user's choice and keep the
  // preselection below from being tested.
  store_->DeleteSubTree(keys::Device0);
  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundMixer), 1);
  Open();
  ToDeviceChoice("RadioButton3");
  SelectCard(QStringLiteral("Hauppauge PVR 250"));
  Next();
  // The entries are "Playback", "PCM", "Wave" and "Wave", so the last match is at place 3 and not
  // at 2.
  EXPECT_EQ(List("ComboBox7")->currentIndex(), 3);  // the last "WAVE" for an encoder card

  mixer_.mixers.clear();
  Open();
  EXPECT_EQ(List("ComboBox8")->count(), 0);
  EXPECT_EQ(List("ComboBox7")->count(), 0);
}

TEST_F(WizardCards, AMixerInputThatCannotBeStoredIsReportedAndTheWizardGoesOn) {
  auto store = std::make_unique<MemoryStore>();
  // The reference keeps the memory store reachable after ownership moves to store_. Moving the
  // pointer does not move the object, so it stays valid.
  MemoryStore& locked = *store;
  store_ = std::move(store);
  mixer_.mixers = {{"Vantora Test Tone", {{"Playback", {"PCM", "Wave"}}}}};
  store_->WriteInteger(keys::Device0Key(keys::PlaybackSoundSoundInput), 7);
  // Locked only after the bad position was written, so that opening finds something to repair but
  // cannot store it.
  locked.writable = false;
  Open();
  EXPECT_EQ(List("ComboBox7")->currentIndex(), 0);
  // Comparing the whole list proves that the failed repair is reported once and that opening
  // reports nothing else.
  EXPECT_EQ(prompts_.errors, QStringList{QStringLiteral(
                                 "The sound playback input could not be saved:\nattempt to write a readonly database")});

  ToDeviceChoice("RadioButton4");
  ASSERT_EQ(Page(), TVantora_Wizard::pgDevices);
  Next();
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgCompleted);
  // On the last page this button tries to save. With the store still locked that fails, so the
  // wizard reports it and does not count as finished.
  Cancel();
  EXPECT_FALSE(wizard_->Finished());
  EXPECT_EQ(prompts_.errors.last(), QStringLiteral("The source configuration could not be saved."));
}

TEST_F(WizardCards, ChoosingAnAudioCaptureDevicePicksTheMixerOfTheSameName) {
  devices_[DeviceCategory::AudioInput] = {{"Vantora Test Tone", "a0"}, {"Second Card", "a1"}};
  mixer_.mixers = {{"Vantora Test Tone", {{"Capture", {"Mic"}}}}, {"Second Card", {{"Capture", {"Aux", "Line"}}}}};
  Open();
  EXPECT_EQ(List("ComboBox7")->count(), 2);
  List("ComboBox5")->setCurrentIndex(1);
  // Qt emits activated() when the user picks an entry, not when the program sets the index, so the
  // test has to send it itself.
  emit List("ComboBox5")->activated(1);
  // Now the destination plus "Aux" and "Line" of the second mixer. The first one gave 2 entries,
  // so the count alone shows the switch.
  EXPECT_EQ(List("ComboBox7")->count(), 3);
  EXPECT_EQ(List("ComboBox7")->itemText(2), QStringLiteral("Line"));
}

// Every link of the card page opens a page the program ships, and the page
// names the program, not a maker's product.
TEST_F(WizardCards, LinkLabelsOpenTheProgramsOwnHelpPages) {
  Open();
  ToDeviceChoice("RadioButton3");
  EXPECT_EQ(C<QLabel>("Label8")->text(),
            "Please select the appropriate TV Card model you are using with Keldor Vantora, from the following list :");
  const std::pair<const char*, const char*> links[] = {
      {"Label13", "Supported TV Cards and Capture Devices by Keldor Vantora, click for more details"},
      {"Label14", "Some tips & tricks for configuring this TV card with Keldor Vantora, click for more details"},
      {"Label15", "If you need help configuring your TV card, please click here to check our Tips&Tricks forum"}};
  for (const auto& [name, text] : links) {
    QLabel* link = C<QLabel>(name);
    EXPECT_EQ(link->text(), QString::fromUtf8(text));
    // Gives the label a known size, so the point (2, 2) lies inside it whatever layout the page
    // has.
    link->resize(100, 20);
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the label, which also works for labels that are hidden for the
    // chosen card. sendEvent() returns after handling, so the event may live on the stack.
    QCoreApplication::sendEvent(link, &click);
  }
  // One address for each click. ASSERT protects the loop below, which reads three entries by
  // index.
  ASSERT_EQ(opened_.size(), 3);
  const QStringList pages{"cards.html", "tips.html", "tips.html"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(opened_[i].isLocalFile()) << opened_[i].toString().toStdString();
    const QString page = QFileInfo(opened_[i].toLocalFile()).fileName();
    EXPECT_EQ(page, pages[i]);
    EXPECT_EQ(opened_[i].toLocalFile(), ProgramFolder() + QStringLiteral("help/") + page);
    // The page exists where the build and the package put the program's pages.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VANTORA_HELP_DIR "/") + page)) << page.toStdString();
  }
  // Two labels open the same page, and the fragment is what leads the last one to its own section.
  // The page must contain that id, which is checked below, or the link would open at the top.
  EXPECT_EQ(opened_[2].fragment(), QStringLiteral("help"));
  QFile tips(QStringLiteral(VANTORA_HELP_DIR "/tips.html"));
  ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
  EXPECT_TRUE(tips.readAll().contains("id=\"help\""));
}

TEST(WizardCardsPage, TheSupportedCardsPageListsEveryModelOfTheWizard) {
  QFile page(QStringLiteral(VANTORA_HELP_DIR "/cards.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const TCardType& card : CardModels()) {
    // The cell with the code must be followed directly by the cell with the name, without blanks
    // or attributes between them. The loop runs over the model table, so the model that the
    // wizard's list leaves out needs its row too.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>%1</td><td>%2</td>").arg(card.code).arg(QString::fromLatin1(card.name))))
        << card.name;
  }
}

}  // namespace
}  // namespace vantora::test
