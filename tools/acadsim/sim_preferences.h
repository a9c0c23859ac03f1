// The simulated CAD program's preferences: search paths and profiles.
//
// Release 15 reaches them as Preferences.Files.SupportPath, Preferences.Files.
// PrinterStyleSheetPath and Preferences.Profiles.ActiveProfile / CopyProfile; release 14 as
// Preferences.SupportPath and Preferences.ActiveProfile, and knows no Files or Profiles.
// Paths are kept per profile in the profile store, so they outlive a restart.
#pragma once

#include "tools/acadsim/sim_object.h"

namespace acadsim {

class SimFilesPreferences : public SimApplicationPart {
public:
    using SimApplicationPart::SimApplicationPart;
    QString className() const override { return QStringLiteral("PreferencesFiles"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;
};

class SimProfiles : public SimApplicationPart {
public:
    using SimApplicationPart::SimApplicationPart;
    QString className() const override { return QStringLiteral("PreferencesProfiles"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;
};

class SimPreferences : public SimApplicationPart {
public:
    explicit SimPreferences(SimApplication* app) : SimApplicationPart(app), files_(app), profiles_(app) {}
    QString className() const override { return QStringLiteral("Preferences"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;

private:
    SimFilesPreferences files_;
    SimProfiles profiles_;
};

}  // namespace acadsim
