// The registration of Marovelion as the local automation server "Marovelion2000.Application"
// in HKEY_CLASSES_ROOT: thirteen default values (ProgIDs with their CLSID and CurVer, the
// CLSID key with LocalServer, LocalServer32, ProgID and VersionIndependentProgID, the APPID
// key and the APPID entry of the program file), written and removed as
// lib/automation_server_registration.h says; the server is not marked programmable.
#pragma once

#include "lib/automation_server_registration.h"
#include "platform/base/result.h"

#include <QMap>
#include <QString>

#include <functional>

namespace marovelion {

inline constexpr char kMrvProgId[] = "Marovelion2000.Application";
inline constexpr char kMrvProgIdVersioned[] = "Marovelion2000.Application.15";
inline constexpr char kMrvServerName[] = "Marovelion2000-ActiveXServer";
// CLSID_MRV2000 in registry form.
inline constexpr char CLSID_MRV2000[] = "{6C3B9E27-4D1A-4F8B-9E52-7A0D3C1B2F64}";

// What Marovelion registers, for the program at `programPath` (Windows form).
AutomationServerEntries serverEntries(const QString& programPath);

// What a subsystem registers beside the program's server (a control library of its own): written
// with the server's entries at every start (REGISTERCOMPONENT) and removed with them. Entering
// a name again replaces what it names.
struct ComponentRegistration {
    std::function<platform::Status()> add;
    std::function<platform::Status()> remove;
};
void addComponentRegistration(const QString& name, ComponentRegistration registration);
const QMap<QString, ComponentRegistration>& componentRegistrations();

}  // namespace marovelion
