/*
 * Moves the country codes between the store and the record; a missing value is read as 0, which
 * leaves the choice of default to the record's accessors.
 */
#include "settings/Country.h"

#include <QString>

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

CountrySetting ReadCountry(const ConfigStore& store) {
  CountrySetting country;
  country.stored = store.ReadInteger(QString(keys::Country), 0);
  country.msiDriverCountry = store.ReadInteger(QString(keys::MsiDriverCountry), 0);
  return country;
}

void WriteCountry(ConfigStore& store, int code) { store.WriteInteger(QString(keys::Country), code); }

}  // namespace vantora
