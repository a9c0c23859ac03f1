#include "tools/acadsim/sim_profile_store.h"

namespace acadsim {

bool ProfileStore::exists(const QString& profile) const { return profiles().contains(profile, Qt::CaseInsensitive); }

QStringList MemoryProfileStore::profiles() const { return names_; }

bool MemoryProfileStore::create(const QString& profile) {
    if (profile.isEmpty()) return false;
    if (!exists(profile)) names_ << profile;
    return true;
}

static QString valueKey(const QString& profile, const QString& name) {
    return profile.toUpper() + QLatin1Char('\n') + name.toUpper();
}

QString MemoryProfileStore::value(const QString& profile, const QString& name) const {
    return values_.value(valueKey(profile, name));
}

void MemoryProfileStore::setValue(const QString& profile, const QString& name, const QString& value) {
    values_[valueKey(profile, name)] = value;
}

}  // namespace acadsim
