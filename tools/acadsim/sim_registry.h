// The simulated CAD program's registry: its installation and the user's profiles.
//
// The installation writes what the real program's setup leaves behind and the add-on reads:
//   HKLM Software\Autodesk\AutoCAD              CurVer (current release key), releases
//        ...\R14.0, ...\R15.0                   CurVer (current product key), products
//        ...\R15.0\<product>                    ProductName, Release (a Map product among them)
//   HKCU Software\Autodesk\AutoCAD\<release>\<product>\Profiles\<profile>  the user's profiles
//   HKCR <ProgID>\CLSID, <ProgID>\CurVer, CLSID\{...}\LocalServer32         the automation class
// Existing release and product values are left as they are, so a test (or a user) can change
// them and install again.
#pragma once

#include "platform/base/result.h"
#include "tools/acadsim/sim_profile_store.h"

#include <QString>

namespace acadsim {

struct Installation {
    QString progId = QStringLiteral("AutoCAD.Application");
    QString commandLine;  // LocalServer32: the simulator with its options
};

platform::Status install(const Installation& installation);
// Removes the automation class (the CAD program is then "not installed" for automation).
platform::Status uninstall(const QString& progId);

// The product keys the installation writes.
inline constexpr char kMapProductKey[] = "ACAD-1:407";
inline constexpr char kPlainProductKey[] = "ACAD-1:409";

// Profiles under HKCU ...\<release>\<product>\Profiles; the product is the current one of the
// release at construction.
class RegistryProfileStore : public ProfileStore {
public:
    explicit RegistryProfileStore(int release);
    QStringList profiles() const override;
    bool create(const QString& profile) override;
    QString startProfile() const override;
    void setStartProfile(const QString& profile) override;
    QString value(const QString& profile, const QString& name) const override;
    void setValue(const QString& profile, const QString& name, const QString& value) override;
    const QString& profilesKey() const { return key_; }

private:
    QString key_;
};

// The display name of the current product of a release, from the registry.
QString currentProductName(int release);

}  // namespace acadsim
