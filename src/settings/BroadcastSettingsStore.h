#pragma once

#include <QString>

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class ConfigStore;

// Where the two readings of a source's broadcast settings differ: the
// settings dialog shows "C:\" as the folder of a new source, a frame size it
// cannot read as 0 x 0 and a frame rate it cannot read as 25, while a
// broadcast start uses "C:\Temp" and refuses such values.
struct BroadcastSettingsReading {
  QString defaultFolder;
  bool refuseUnreadable = true;
};
BroadcastSettingsReading StartReading();
BroadcastSettingsReading DialogReading();
// The configuration wizard offers the program's own capture folder, or the
// user's videos folder where the program's folder cannot be written.
BroadcastSettingsReading WizardReading();

// A source's broadcast settings as stored below its key +
// "\BroadcastSettings", with the codec names turned into list positions (the
// name fields stay empty) and the frame rate following the video format.
// Every value missing from the store takes its default from the table at the
// top of BroadcastSettingsStore.cpp. With the start's reading a value that
// does not convert raises ConfigStoreError.
broadcast_settings ReadBroadcastSettings(const ConfigStore& store, int sourceNumber,
                                         const BroadcastSettingsReading& reading = StartReading());

// The dialog's reading, in one pass over one state of the store.
broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber);

// Writes the stream values of a preset (stream type through frame rate), in
// the wizard's order.
void WriteStreamValues(ConfigStore& store, int sourceNumber, const broadcast_settings& settings);

// Writes what the configuration wizard chooses: the preset's number, the
// title, the port and the folder.
void WriteWizardChoices(ConfigStore& store, int sourceNumber, const broadcast_settings& settings);

// Writes every value of the folder from the record, in the dialog's order.
void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& settings);

}  // namespace vantora
