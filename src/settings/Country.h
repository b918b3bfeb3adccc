#pragma once

namespace vantora {

class ConfigStore;

// The root "Country": the telephone country code of the user's country, as
// tuners take it; one for the whole program. Readers differ in what a
// missing value means, so the record keeps "not stored" and each use asks
// for its own reading.
struct CountrySetting {
  // 1, the USA: what the dialogs select and the tuner tunes for when no
  // country is stored.
  static constexpr int kDefaultCode = 1;
  // 49, Germany: the streaming presets' country rule, so a preset shows PAL
  // when no country is stored.
  static constexpr int kPresetDefaultCode = 49;

  int stored = 0;  // 0: not stored
  // "CommonSettings\MSI_Driver_Country": replaces the tuner's own country on
  // cards with the MSI driver fault; 0 means not set.
  int msiDriverCountry = 0;

  int Code() const { return stored != 0 ? stored : kDefaultCode; }
  int PresetCode() const { return stored != 0 ? stored : kPresetDefaultCode; }
  // The tuner keeps the country it has unless one is stored.
  bool Stored() const { return stored != 0; }
};

CountrySetting ReadCountry(const ConfigStore& store);
// Writes "Country" only; the MSI driver country is edited by hand.
void WriteCountry(ConfigStore& store, int code);

}  // namespace vantora
