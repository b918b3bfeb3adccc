/*
 * Edits a source's Icecast relay settings and hosts the box for its RTMP push. Load fills the
 * controls from the store, Problem checks what the user has entered, and Save writes it back. Load
 * and Save also run the RTMP box's own, and Problem asks that box last, so the owner deals with
 * one page. Save checks nothing itself, so Problem has to come back empty first.
 */
#include "dialogs/RelayPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/RelaySettingsStore.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/PortBox.h"
#include "dialogs/RtmpPushBox.h"

namespace vantora {

using dialog::Named;

RelayPage::RelayPage() {
  RelayCheck = Named(new QCheckBox(QStringLiteral("Relay this broadcast to an Icecast server")), "RelayCheck");
  RelayCheck->setToolTip(QStringLiteral("Sends the browser stream (WebM) to an Icecast mount while the source "
                                        "broadcasts, for more viewers than the client limit allows"));
  ServerEdit = Named(new QLineEdit, "RelayServerEdit");
  PortEdit = Named(new PortBox, "RelayPortEdit");
  MountEdit = Named(new QLineEdit, "RelayMountEdit");
  UserEdit = Named(new QLineEdit, "RelayUserEdit");
  PasswordEdit = Named(new QLineEdit, "RelayPasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PublicCheck = Named(new QCheckBox(QStringLiteral("List the stream in the server's public directory")),
                      "RelayPublicCheck");

  auto* group = new QGroupBox(QStringLiteral("Icecast Relay"));
  // Adding the rows makes the group the parent of the controls, so the page does not delete them
  // itself.
  auto* form = new QFormLayout(group);
  form->addRow(RelayCheck);
  form->addRow(QStringLiteral("Server:"), ServerEdit);
  form->addRow(QStringLiteral("Port:"), PortEdit);
  form->addRow(QStringLiteral("Mount point:"), MountEdit);
  form->addRow(QStringLiteral("User:"), UserEdit);
  form->addRow(QStringLiteral("Password:"), PasswordEdit);
  form->addRow(PublicCheck);
  auto* note = new QLabel(QStringLiteral(
      "Listeners play http://server:port/mount in a browser, VLC or mpv. The stream's name and description are "
      "the broadcast's Title and Description. When the server goes away the relay tries again by itself; "
      "players of this source notice nothing."));
  note->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(note);
  RtmpBox = new RtmpPushBox;
  layout->addWidget(RtmpBox);
  layout->addStretch();
  // Covers the user's clicks; Load calls ShowEnabled itself.
  connect(RelayCheck, &QCheckBox::toggled, this, &RelayPage::ShowEnabled);
}

// The fields are only greyed out: their texts stay, and Save stores them with the relay off too.
void RelayPage::ShowEnabled() {
  for (QWidget* w : std::initializer_list<QWidget*>{ServerEdit, PortEdit, MountEdit, UserEdit, PasswordEdit,
                                                    PublicCheck})
    w->setEnabled(RelayCheck->isChecked());
}

void RelayPage::Load(const ConfigStore& store, int sourceNumber) {
  const RelaySettings s = ReadRelaySettings(store, sourceNumber);
  RelayCheck->setChecked(s.enabled);
  ServerEdit->setText(s.server);
  PortEdit->setValue(s.port);
  MountEdit->setText(s.mount);
  UserEdit->setText(s.user);
  PasswordEdit->setText(s.password);
  PublicCheck->setChecked(s.isPublic);
  // setChecked signals only a change, so when the box is already unchecked and the stored relay is
  // off, nothing else would grey the fields.
  ShowEnabled();
  RtmpBox->Load(store, sourceNumber);
}

QString RelayPage::Problem() const {
  // Stored whether or not the relay is on, so never a number that is no port.
  if (const std::optional<QString> port = PortEdit->Problem()) return *port;
  // With the relay off its server, mount and password may be blank, but the RTMP push is
  // independent and is still checked.
  if (!RelayCheck->isChecked()) return RtmpBox->Problem();
  // Blanks count as empty here because Save trims them away.
  if (ServerEdit->text().trimmed().isEmpty()) return QStringLiteral("Enter the address of the Icecast server to relay to.");
  if (MountEdit->text().trimmed().isEmpty()) return QStringLiteral("Enter the mount point to relay to, e.g. /live.webm.");
  if (PasswordEdit->text().isEmpty()) return QStringLiteral("Enter the Icecast server's source password.");
  return RtmpBox->Problem();
}

void RelayPage::Save(ConfigStore& store, int sourceNumber) const {
  RelaySettings s;
  s.enabled = RelayCheck->isChecked();
  s.server = ServerEdit->text().trimmed();
  s.port = PortEdit->value();
  s.mount = MountEdit->text().trimmed();
  s.user = UserEdit->text().trimmed();
  // Unlike the other texts the password is kept exactly as typed, since spaces may belong to it.
  s.password = PasswordEdit->text();
  s.isPublic = PublicCheck->isChecked();
  WriteRelaySettings(store, sourceNumber, s);
  RtmpBox->Save(store, sourceNumber);
}

}  // namespace vantora
