// The AutoCAD page's drawing template and user profile, read in one place: the preferences
// page shows them, the project window's AutoCAD start takes the template of a new drawing,
// and the start of AutoCAD takes the profile.
//
// The values are "ACAD-Prototyp" and "ACAD-Profil" below ROOT\Extras (HKEY_CURRENT_USER); each
// that is empty comes from the settings file's [ACAD] "Prototyp" or "Profil" instead, the old
// home of the two; an empty profile stands for the product's own (profileInEffect).
#pragma once

#include <QString>

#include <functional>

class _Class_Registry;

namespace marovelion {

// The profile AutoCAD starts with while neither the registry nor the settings file names one.
inline constexpr char kDefaultAcadProfile[] = "Korvalin Marovelion 5";

struct AcadPreferences {
    QString prototype;
    QString profile;
    // The profile the start of AutoCAD takes, and the preferences page shows in its empty field.
    QString profileInEffect() const { return profile.isEmpty() ? QString::fromLatin1(kDefaultAcadProfile) : profile; }
};

// `settings` reads the settings file: section, key -> text ("" when absent).
AcadPreferences ReadAcadPreferences(_Class_Registry& registry,
                                    const std::function<QString(const QString&, const QString&)>& settings);

}  // namespace marovelion
