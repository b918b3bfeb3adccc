/*
 * Edits a source's RTMP push settings in a group box that a page can embed. Load reads them into
 * the controls, Problem hands the entered values to RtmpSettingsProblem, and Save writes them.
 * Save checks nothing itself, so Problem has to be asked before it.
 */
#include "dialogs/RtmpPushBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/DialogWidgets.h"
#include "settings/RtmpSettingsStore.h"

namespace vantora {

using dialog::Named;

RtmpPushBox::RtmpPushBox() : QGroupBox(QStringLiteral("RTMP Push")) {
  PushCheck = Named(new QCheckBox(QStringLiteral("Push this broadcast to an RTMP server")), "RtmpCheck");
  PushCheck->setToolTip(QStringLiteral("Sends the broadcast as H.264 and AAC to a streaming platform or your own "
                                       "nginx with the RTMP module while the source broadcasts"));
  ServerEdit = Named(new QLineEdit, "RtmpServerEdit");
  ServerEdit->setPlaceholderText(QStringLiteral("rtmp://live.example.com/app"));
  KeyEdit = Named(new QLineEdit, "RtmpKeyEdit");
  KeyEdit->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout(this);
  form->addRow(PushCheck);
  form->addRow(QStringLiteral("Server URL:"), ServerEdit);
  form->addRow(QStringLiteral("Stream key:"), KeyEdit);
  auto* note = new QLabel(QStringLiteral(
      "The server URL and the stream key are the ones the platform gives you. When the server goes away the push "
      "tries again by itself; players of this source notice nothing."));
  note->setWordWrap(true);
  form->addRow(note);
  connect(PushCheck, &QCheckBox::toggled, this, &RtmpPushBox::ShowEnabled);
}

// Locks the fields but keeps their texts, which Save stores even with the push off.
void RtmpPushBox::ShowEnabled() {
  ServerEdit->setEnabled(PushCheck->isChecked());
  KeyEdit->setEnabled(PushCheck->isChecked());
}

void RtmpPushBox::Load(const ConfigStore& store, int sourceNumber) {
  const RtmpSettings s = ReadRtmpSettings(store, sourceNumber);
  PushCheck->setChecked(s.enabled);
  ServerEdit->setText(s.server);
  KeyEdit->setText(s.streamKey);
  // Needed when the stored state equals the one the box already has, since setChecked then emits
  // no toggled signal.
  ShowEnabled();
}

QString RtmpPushBox::Problem() const {
  return RtmpSettingsProblem({PushCheck->isChecked(), ServerEdit->text(), KeyEdit->text()});
}

void RtmpPushBox::Save(ConfigStore& store, int sourceNumber) const {
  // Blanks around the URL and the key, easily picked up when pasting, are not stored.
  WriteRtmpSettings(store, sourceNumber,
                    {PushCheck->isChecked(), ServerEdit->text().trimmed(), KeyEdit->text().trimmed()});
}

}  // namespace vantora
