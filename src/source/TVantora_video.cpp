/*
 * Shows one media source as a fixed-size panel with a title strip, a video preview, a row of
 * buttons, a seek bar or source name, and a pop-up volume panel. User actions go down as calls on
 * core_, and the core's signals, wired in ConnectCore, come back to refresh buttons, menu items,
 * captions and the renderer. Both sliders also receive values from the core, which must not be
 * sent back as if the user had moved them: a flag prevents that on the seek bar, a signal blocker
 * on the volume slider. Dialogs come from services_, and the full-screen window gives up its place
 * on top while one is open.
 */
#include "source/TVantora_video.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "capture/CaptureSource.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "source/GlyphButton.h"
#include "source/VideoWindow.h"

namespace vantora {
namespace {

// The result is a GlyphButton behind a QToolButton pointer. Code that later changes the glyph
// casts it back, which holds only for buttons made here.
QToolButton* MakeButton(QWidget* parent, const QRect& geometry, const QString& hint, Glyph glyph) {
  auto* button = new GlyphButton(glyph, parent);
  button->setGeometry(geometry);
  button->setToolTip(hint);
  return button;
}

// The offset is in the button's own coordinates. popup returns at once, so the chosen action runs
// later from the event loop.
void PopUpBelow(QMenu* menu, QWidget* button, const QPoint& offset) { menu->popup(button->mapToGlobal(offset)); }

}  // namespace

TVantora_video::TVantora_video(ConfigStore& store, FrameServices services, SourceCore& core, QWidget* parent)
    : MediaSourceFrame(parent), inifile(store), services_(std::move(services)), core_(core) {
  setFixedSize(209, 226);
  setFrameShape(QFrame::StyledPanel);
  // The order matters: BuildMenus connects SpeedButton1 from BuildControls, and ShowKind touches
  // widgets and menu items from both. ConnectCore comes last, so a core signal finds everything it
  // updates already built.
  BuildControls();
  BuildMenus();
  ShowKind();
  ConnectCore();
}

TVantora_video::~TVantora_video() = default;

void TVantora_video::BuildControls() {
  Panel2 = new QFrame(this);
  static_cast<QFrame*>(Panel2)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->setGeometry(2, 2, 205, 22);
  // The title strip keeps its own look whatever the skin.
  Panel2->setProperty("skinTag", 999);
  Label3 = new QLabel(Panel2);
  Label3->move(8, 4);
  Label3->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  SpeedButton1 = new QToolButton(Panel2);
  SpeedButton1->setGeometry(186, 3, 16, 16);
  SpeedButton1->setText(QStringLiteral("X"));
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setToolTip(QStringLiteral("Disable Media Source"));

  VideoWindow1 = new VideoWindow(this);
  VideoWindow1->setGeometry(8, 27, 193, 135);
  // Without this policy the widget never emits customContextMenuRequested, which opens the menu
  // below. The handler reads PopupMenu1 when it runs, so BuildMenus may create the menu
  // afterwards.
  VideoWindow1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VideoWindow1, &VideoWindow::doubleClicked, this, &TVantora_video::ToggleFullScreen);
  connect(VideoWindow1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(VideoWindow1->mapToGlobal(at)); });

  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 165, 193, 19);
  Label1 = new QLabel(QStringLiteral("Source:"), this);
  Label1->setGeometry(12, 167, 185, 14);
  Label1->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  // Lies over the same strip as Label1. ShowKind makes one of the two visible: the slider for a
  // media file, the name for a capture device.
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setGeometry(10, 166, 190, 17);
  TrackBar1->setRange(0, 200);
  TrackBar1->setTickInterval(15);
  // A drag seeks once, where it is let go.
  TrackBar1->setTracking(false);
  TrackBar1->hide();
  // valueChanged also fires when ShowPosition moves the slider during playback. The flag tells
  // that from a user's move, so playback progress does not cause seeks.
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) {
    if (!positionUpdating_) core_.SeekTo(value);
  });

  // BitBtn2 and BitBtn3 share one place and one handler. ShowKind shows the one that fits the
  // source, and BitBtn2Click branches on the kind again.
  BitBtn2 = MakeButton(this, {11, 190, 35, 30}, QStringLiteral("Capture Device Settings"), Glyph::CaptureDevice);
  BitBtn3 = MakeButton(this, {11, 190, 35, 30}, QStringLiteral("Media Source Settings"), Glyph::MediaFile);
  BitBtn1 = MakeButton(this, {53, 190, 35, 30}, QStringLiteral("Broadcast Settings"), Glyph::Settings);
  // Shares its place with stop_brod; ShowBroadcastButtons swaps the two as broadcasting starts and
  // ends.
  start_brod = MakeButton(this, {95, 190, 35, 30}, QStringLiteral("Start Broadcast"), Glyph::Start);
  stop_brod = MakeButton(this, {95, 190, 35, 30}, QStringLiteral("Pause/Stop Broadcast"), Glyph::Pause);
  stop_brod->hide();
  BitBtn4 = MakeButton(this, {137, 190, 35, 30}, QStringLiteral("Volume control"), Glyph::Volume);
  connect(BitBtn2, &QToolButton::clicked, this, &TVantora_video::BitBtn2Click);
  connect(BitBtn3, &QToolButton::clicked, this, &TVantora_video::BitBtn2Click);
  connect(BitBtn1, &QToolButton::clicked, this, &TVantora_video::BitBtn1Click);
  connect(start_brod, &QToolButton::clicked, this, &TVantora_video::start_brodClick);
  connect(stop_brod, &QToolButton::clicked, this, [this] { PopUpBelow(PopupMenu4, stop_brod, {1, 28}); });
  connect(BitBtn4, &QToolButton::clicked, this, &TVantora_video::BitBtn4Click);

  Panel3 = new QFrame(this);
  static_cast<QFrame*>(Panel3)->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel3->setAutoFillBackground(true);
  Panel3->setGeometry(138, 83, 32, 106);
  Panel3->hide();
  TrackBar2 = new QSlider(Qt::Vertical, Panel3);
  TrackBar2->setGeometry(5, 2, 21, 83);
  TrackBar2->setRange(0, 150);
  TrackBar2->setInvertedAppearance(true);  // 0 at the top: loudest
  TrackBar2->setTickPosition(QSlider::NoTicks);
  // Must come before the connection below: TrackBar2Change would write this value to the core and
  // use Timer_panel, which does not exist yet. For 75, the middle of the range,
  // VolumeLevelForPosition gets 50 percent and returns 9398 of 10000.
  TrackBar2->setValue(75);
  connect(TrackBar2, &QSlider::valueChanged, this, &TVantora_video::TrackBar2Change);
  // The names tell the present state, not the action: UnMuteBut is visible while the sound is on
  // and mutes it, MuteBut is visible while muted and restores the sound.
  UnMuteBut = MakeButton(Panel3, {4, 83, 24, 19}, QStringLiteral("Mute"), Glyph::Volume);
  MuteBut = MakeButton(Panel3, {4, 83, 24, 19}, QStringLiteral("Unmute"), Glyph::Muted);
  connect(UnMuteBut, &QToolButton::clicked, this, &TVantora_video::UnMuteButClick);
  connect(MuteBut, &QToolButton::clicked, this, &TVantora_video::MuteButClick);

  Timer_panel = new QTimer(this);
  Timer_panel->setInterval(2300);
  // Kept while the pointer or the focus is on it: a late click would
  // otherwise land on the seek bar below.
  connect(Timer_panel, &QTimer::timeout, this, [this] {
    // The timer repeats, so returning here leaves it running and the test is made again 2.3
    // seconds later.
    if (Panel3->underMouse() || Panel3->isAncestorOf(QApplication::focusWidget())) return;
    Timer_panel->stop();
    Panel3->hide();
  });
}

void TVantora_video::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  QMenu* broadcast = PopupMenu1->addMenu(QStringLiteral("Broadcast"));
  startItem_ = broadcast->addAction(QStringLiteral("Start"), this, &TVantora_video::start_brodClick);
  // The item is enabled while broadcasting; it stops the broadcast.
  stopItem_ = broadcast->addAction(QStringLiteral("Stop"), this, &TVantora_video::Stopbroadcast1Click);
  stopItem_->setEnabled(false);
  broadcast->addSeparator();
  broadcast->addAction(QStringLiteral("Settings"), this, &TVantora_video::BitBtn1Click);
  copyAddressItem_ = PopupMenu1->addAction(QStringLiteral("Copy stream address"), this, [this] {
    QGuiApplication::clipboard()->setText(core_.StreamUrl());
  });
  copyAddressItem_->setEnabled(false);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(QStringLiteral("Fullscreen"), this, &TVantora_video::ToggleFullScreen);
  PopupMenu1->addSeparator();
  captureSettingsItem_ = PopupMenu1->addAction(QStringLiteral("Capture Device Settings"), this,
                                               &TVantora_video::BitBtn2Click);
  mediaSourceMenu_ = PopupMenu1->addMenu(QStringLiteral("Media Source"));
  PopupMenu2 = new QMenu(this);
  // The same three commands go into the video menu's submenu (index 0) and the menu under the
  // settings button (index 1). Keeping both actions of each pair lets later updates treat the
  // menus alike.
  QMenu* fileMenus[2] = {mediaSourceMenu_, PopupMenu2};
  for (int i = 0; i < 2; ++i) {
    playItems_[i] = fileMenus[i]->addAction(QStringLiteral("Play media file"), this, [this] {
      core_.Play();
    });
    stopPlaybackItems_[i] = fileMenus[i]->addAction(QStringLiteral("Stop playback"), this, [this] {
      core_.StopPlayback();
    });
    fileMenus[i]->addAction(QStringLiteral("Change media file..."), this, &TVantora_video::Changesourcefile1Click);
  }
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(QStringLiteral("Reconfigure Source"), this, &TVantora_video::reconfiguremediasourceClick);

  PopupMenu3 = new QMenu(this);
  disableItem_ = PopupMenu3->addAction(QStringLiteral("Disable media source"), this,
                                       &TVantora_video::StopMediasource1Click);
  enableItem_ = PopupMenu3->addAction(QStringLiteral("Enable media source"), this,
                                      &TVantora_video::Startmediasource1Click);
  // A source starts out enabled, so only the disable item shows; SetControlsEnabled swaps the two.
  enableItem_->setVisible(false);
  PopupMenu3->addAction(QStringLiteral("Reconfigure source"), this, &TVantora_video::reconfiguremediasourceClick);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { PopUpBelow(PopupMenu3, SpeedButton1, {1, 16}); });

  PopupMenu4 = new QMenu(this);
  pauseItem_ = PopupMenu4->addAction(QStringLiteral("Pause broadcast"), this, [this] {
    // Decided by the core's state at the click, not by the item's text. Resuming takes the same
    // path as starting.
    if (core_.State() == bsPaused) start_brodClick();
    else Pausebroadcast1Click();
  });
  PopupMenu4->addAction(QStringLiteral("Stop broadcast"), this, &TVantora_video::Stopbroadcast1Click);
}

QString TVantora_video::Caption() const { return Label3->text(); }

void TVantora_video::ShowKind() {
  const bool file = core_.Kind() == vantora::SourceKind::MediaFile;
  VideoWindow1->SetFullScreenOnTop(inifile.ReadBoolean(keys::AlwaysOnTop, false));
  TrackBar1->setVisible(file);
  BitBtn2->setVisible(!file);
  BitBtn3->setVisible(file);
  captureSettingsItem_->setVisible(!file);
  mediaSourceMenu_->menuAction()->setVisible(file);
  // A capture device's name comes once the core has read its settings.
  Label1->setVisible(!file);
  if (file) Label1->clear();
}

void TVantora_video::ShowSourceName() {
  // For a media file the label stays empty and hidden, so SourceLabel returns an empty string.
  if (core_.Kind() == vantora::SourceKind::MediaFile) return;
  Label1->setText(QStringLiteral("Source: ") + core_.SourceName());
}

QString TVantora_video::SourceLabel() const { return Label1->text(); }

void TVantora_video::SourceStarted() {
  ShowSourceName();
  ShowMuted(core_.Muted());
  // Without the blocker, setting the slider would run TrackBar2Change, which starts the panel
  // timer and writes the core's own volume back to it.
  const QSignalBlocker block(TrackBar2);
  TrackBar2->setValue(core_.VolumePosition());
}

void TVantora_video::ConnectCore() {
  SourceCore* core = &core_;
  // Passing this as the context object drops each connection when the frame is destroyed, which
  // matters because the core outlives it.
  connect(core, &SourceCore::captionChanged, this, [this](const QString& caption) {
    Label3->setText(caption);
    Label3->adjustSize();
    // The strip may be too narrow for the whole caption.
    Label3->setToolTip(caption);
    ShowStreamAddress();
  });
  connect(core, &SourceCore::broadcastingModeChanged, this, &TVantora_video::ShowBroadcastButtons);
  connect(core, &SourceCore::shownChanged, this, &TVantora_video::ShowBroadcastButtons);
  connect(core, &SourceCore::sourceNameChanged, this, &TVantora_video::ShowSourceName);
  connect(core, &SourceCore::playbackChanged, this, &TVantora_video::ShowPlaybackItems);
  connect(core, &SourceCore::positionChanged, this, &TVantora_video::ShowPosition);
  connect(core, &SourceCore::relayStateChanged, this, &TVantora_video::ShowStreamAddress);
  connect(core, &SourceCore::rtmpStateChanged, this, &TVantora_video::ShowStreamAddress);
  // Goes back to the start but keeps the present hint. ShowPosition's flag keeps the move from
  // becoming a seek to 0.
  connect(core, &SourceCore::positionReset, this, [this] { ShowPosition(0, TrackBar1->toolTip()); });
  connect(core, &SourceCore::rendererChanged, this, [this] { VideoWindow1->Show(core_.Renderer()); });
}

void TVantora_video::ShowPlaybackItems(bool playing) {
  for (int i = 0; i < 2; ++i) {
    playItems_[i]->setVisible(!playing);
    stopPlaybackItems_[i]->setVisible(playing);
  }
}

void TVantora_video::ShowPosition(int seekBarPosition, const QString& hint) {
  // setValue emits valueChanged before it returns, so the flag needs to cover just that call. Left
  // set, it would make the slider ignore the user's seeks.
  positionUpdating_ = true;
  TrackBar1->setValue(seekBarPosition);
  positionUpdating_ = false;
  TrackBar1->setToolTip(hint);
}

// Reaches the core through TrackBar2Change. The slider limits the value to 0..150, so 200 becomes
// 150, and an unchanged value emits nothing and leaves the core alone.
void TVantora_video::SetVolumePosition(int position) { TrackBar2->setValue(position); }

// Gives the panel a full 2.3 seconds from its last use. It may also run while the panel is hidden,
// as when a dialog returns a new volume; the timeout then merely stops the timer.
void TVantora_video::RestartPanelTimer() {
  Timer_panel->stop();
  Timer_panel->start();
}

void TVantora_video::TrackBar2Change() {
  RestartPanelTimer();
  core_.SetVolumePosition(TrackBar2->value());
}

void TVantora_video::BitBtn4Click() {
  // isHidden reads the panel's own flag, so the toggle works even when the frame around it is not
  // on screen.
  Panel3->setVisible(Panel3->isHidden());
  if (!Panel3->isHidden()) {
    Panel3->raise();
    Timer_panel->start();
  }
}

void TVantora_video::ShowMuted(bool muted) {
  UnMuteBut->setVisible(!muted);
  MuteBut->setVisible(muted);
  // The cast is valid because BitBtn4 comes from MakeButton.
  static_cast<GlyphButton*>(BitBtn4)->SetShape(muted ? Glyph::Muted : Glyph::Volume);
}

void TVantora_video::UnMuteButClick() {
  ShowMuted(true);
  RestartPanelTimer();
  core_.SetMuted(true);
}

void TVantora_video::MuteButClick() {
  ShowMuted(false);
  RestartPanelTimer();
  core_.SetMuted(false);
}

void TVantora_video::ToggleFullScreen() { VideoWindow1->SetFullScreen(!VideoWindow1->FullScreen()); }

void TVantora_video::RestoreFullScreenOnTop() {
  // Reads the store again instead of remembering the value from before the dialog, so a setting
  // changed meanwhile takes effect.
  VideoWindow1->SetFullScreenOnTop(inifile.ReadBoolean(keys::AlwaysOnTop, false));
}

void TVantora_video::reconfiguremediasourceClick() { emit reconfigureRequested(core_.SourceNumber()); }

void TVantora_video::ShowBroadcastButtons() {
  const bool broadcasting = core_.BroadcastingMode();
  const bool paused = core_.State() == bsPaused;
  start_brod->setVisible(!broadcasting);
  stop_brod->setVisible(broadcasting);
  // Paused, the button shows what it leads to: resume, or stop.
  static_cast<GlyphButton*>(stop_brod)->SetShape(paused ? Glyph::Start : Glyph::Pause);
  stop_brod->setToolTip(paused ? QStringLiteral("Resume/Stop Broadcast") : QStringLiteral("Pause/Stop Broadcast"));
  pauseItem_->setText(paused ? QStringLiteral("Resume broadcast") : QStringLiteral("Pause broadcast"));
  startItem_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Start"));
  // While broadcasting, Start is disabled and Stop enabled. Paused with the broadcasting mode
  // still on, both are enabled and Start reads "Resume".
  startItem_->setEnabled(!broadcasting || paused);
  stopItem_->setEnabled(broadcasting);
  // The file's graph carries the broadcast: it is neither replayed nor stopped.
  for (int i = 0; i < 2; ++i) {
    playItems_[i]->setEnabled(!core_.IsBroadcasting());
    stopPlaybackItems_[i]->setEnabled(!core_.IsBroadcasting());
  }
}

void TVantora_video::start_brodClick() {
  core_.StartBroadcast();
  ShowStreamAddress();
}

void TVantora_video::ShowStreamAddress() {
  const QString url = core_.StreamUrl();
  QString hint = url;
  // The warning replaces the address in the hint only. url itself is unchanged, so the address can
  // still be copied.
  if (core_.IsBroadcasting() && !core_.ReachesPlayers())
    hint = QStringLiteral("No network output: the broadcast's port or client limit is 0, so no player can connect.");
  if (!url.isEmpty()) {
    // Each non-empty state adds a line: an address with one relay text makes a two-line hint.
    // Without an address both texts are left out.
    for (const QString& push : {core_.RelayStateText(), core_.RtmpStateText()})
      if (!push.isEmpty()) hint += QLatin1Char('\n') + push;
  }
  setToolTip(hint);
  VideoWindow1->setToolTip(hint);
  copyAddressItem_->setEnabled(!url.isEmpty());
}

void TVantora_video::Pausebroadcast1Click() { core_.PauseBroadcast(); }

void TVantora_video::Stopbroadcast1Click() { core_.StopBroadcast(); }

void TVantora_video::BitBtn1Click() {
  // A full-screen window kept on top could cover the modal dialog. Every path that clears this
  // must end in RestoreFullScreenOnTop.
  VideoWindow1->SetFullScreenOnTop(false);
  if (services_.runBroadcastSettings) {
    emit refreshRequested();
    const bool saved = services_.runBroadcastSettings(this, inifile, core_.SourceNumber());
    // The question comes up only if the user saved and a broadcast is running; declining leaves
    // that broadcast alone.
    if (saved && IsBroadcasting() &&
        services_.prompts->Confirm(QStringLiteral("Do you want to apply the new broadcasting settings ?\n"
                                                  "Note: The current broadcast will be stopped.")))
      core_.RestartBroadcast();
  }
  RestoreFullScreenOnTop();
}

void TVantora_video::BitBtn2Click() {
  if (core_.Kind() == vantora::SourceKind::MediaFile) {
    // BitBtn2 is hidden for a media file but has the same geometry as the visible BitBtn3, so the
    // menu opens in the right place. During a broadcast the click does nothing.
    if (!IsBroadcasting()) PopUpBelow(PopupMenu2, BitBtn2, {1, 28});
    return;
  }
  VideoWindow1->SetFullScreenOnTop(false);
  // With no capture object there is no live device to configure, so the dialog is skipped.
  if (services_.runCaptureSettings && core_.Capture()) {
    emit refreshRequested();
    int position = TrackBar2->value();
    const bool changed = services_.runCaptureSettings(this, inifile, core_.SourceNumber(),
                                                      CopyCaptureRecord(core_.Capture()->Record()), position);
    // Applied whatever the dialog's result, since the volume may change without a device change.
    // It also comes before ReinitTVCard, so the core has the new position by then.
    SetVolumePosition(position);
    if (changed) core_.ReinitTVCard();
  }
  RestoreFullScreenOnTop();
}

void TVantora_video::Changesourcefile1Click() {
  VideoWindow1->SetFullScreenOnTop(false);
  if (services_.chooseMediaFile)
    if (const std::optional<QString> path = services_.chooseMediaFile(this)) core_.ChangeFile(*path);
  RestoreFullScreenOnTop();
}

void TVantora_video::SetControlsEnabled(bool enabled) {
  // SpeedButton1 is left out on purpose: its menu holds the item that enables the source again.
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, BitBtn2, BitBtn1, BitBtn3, BitBtn4, start_brod, stop_brod,
                                                    TrackBar1})
    w->setEnabled(enabled);
  disableItem_->setVisible(enabled);
  enableItem_->setVisible(!enabled);
  SpeedButton1->setToolTip(enabled ? QStringLiteral("Disable media source") : QStringLiteral("Enable media source"));
}

void TVantora_video::StopMediasource1Click() {
  // The core is switched first, then the controls follow; Startmediasource1Click mirrors this.
  core_.Disable();
  SetControlsEnabled(false);
}

void TVantora_video::Startmediasource1Click() {
  core_.Enable();
  SetControlsEnabled(true);
}

}  // namespace vantora
