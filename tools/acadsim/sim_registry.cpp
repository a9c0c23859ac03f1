#include "tools/acadsim/sim_registry.h"

#include "platform/com/server_lookup.h"
#include "platform/registry/registry.h"

#include <QUuid>

namespace acadsim {

namespace reg = platform::registry;

namespace {

const QString kAcadKey = QStringLiteral("Software\\Autodesk\\AutoCAD");

QString readString(reg::Root root, const QString& key, const QString& name) {
    reg::QueriedValue v;
    if (reg::queryValue(root, key, name, &v) != reg::kSuccess || v.type != reg::kRegSz) return {};
    // REG_SZ data are UTF-16LE with a terminating NUL in the export format layer.
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(v.data.constData()), v.data.size() / 2);
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

void setIfAbsent(reg::Root root, const QString& key, const QString& name, const QString& value) {
    reg::QueriedValue v;
    if (reg::queryValue(root, key, name, &v) != reg::kSuccess) reg::setString(root, key, name, value);
}

QString releaseKey(int release) { return release == 14 ? QStringLiteral("R14.0") : QStringLiteral("R15.0"); }

}  // namespace

QString currentProductName(int release) {
    const QString rel = kAcadKey + QLatin1Char('\\') + releaseKey(release);
    const QString product = readString(reg::Root::LocalMachine, rel, QStringLiteral("CurVer"));
    return readString(reg::Root::LocalMachine, rel + QLatin1Char('\\') + product, QStringLiteral("ProductName"));
}

namespace {
platform::Status registerHatchPatternControl() {
    const auto& hkcr = platform::com::classesRoot();
    const QString progId = QStringLiteral("AutoCAD.HatchpatternCtrl.1");
    const QString classId = QStringLiteral("{3E8B5C71-2A4D-4F1E-9B62-7C0D5A3E8F14}");
    const QString description = QStringLiteral("HatchPattern Control");
    if (auto s = hkcr.write(progId, QString(), description); !s) return s;
    if (auto s = hkcr.write(progId + QStringLiteral("\\CLSID"), QString(), classId); !s) return s;
    const QString key = QStringLiteral("CLSID\\") + classId;
    if (auto s = hkcr.write(key, QString(), description); !s) return s;
    if (auto s = hkcr.write(key + QStringLiteral("\\ProgID"), QString(), progId); !s) return s;
    return hkcr.write(key + QStringLiteral("\\InprocServer32"), QString(), QStringLiteral("hatchpattern.ocx"));
}
}  // namespace

platform::Status install(const Installation& inst) {
    const auto L = reg::Root::LocalMachine;
    setIfAbsent(L, kAcadKey, QStringLiteral("CurVer"), QStringLiteral("R15.0"));
    const QString r14 = kAcadKey + QStringLiteral("\\R14.0");
    setIfAbsent(L, r14, QStringLiteral("CurVer"), QLatin1String(kPlainProductKey));
    setIfAbsent(L, r14 + QLatin1Char('\\') + QLatin1String(kPlainProductKey), QStringLiteral("ProductName"),
                QStringLiteral("AutoCAD Map R3"));
    setIfAbsent(L, r14 + QLatin1Char('\\') + QLatin1String(kPlainProductKey), QStringLiteral("Release"),
                QStringLiteral("14.0.1"));
    const QString r15 = kAcadKey + QStringLiteral("\\R15.0");
    setIfAbsent(L, r15, QStringLiteral("CurVer"), QLatin1String(kMapProductKey));
    const QString plain = r15 + QLatin1Char('\\') + QLatin1String(kPlainProductKey);
    const QString map = r15 + QLatin1Char('\\') + QLatin1String(kMapProductKey);
    setIfAbsent(L, plain, QStringLiteral("ProductName"), QStringLiteral("AutoCAD 2000"));
    setIfAbsent(L, plain, QStringLiteral("Release"), QStringLiteral("15.0.0"));
    setIfAbsent(L, map, QStringLiteral("ProductName"), QStringLiteral("AutoCAD Map 2000"));
    setIfAbsent(L, map, QStringLiteral("Release"), QStringLiteral("15.0.1"));

    for (int release : {14, 15}) {
        RegistryProfileStore store(release);
        if (store.profiles().isEmpty()) {
            store.create(QStringLiteral("<<Unnamed Profile>>"));
            store.setStartProfile(QStringLiteral("<<Unnamed Profile>>"));
        }
    }

    // The CAD program installs its hatch-pattern control with it; Marovelion's catalogue brings
    // the control's code (hatchpattern.ocx) and finds it by this registration.
    if (auto s = registerHatchPatternControl(); !s) return s;

    // The automation class: a class id of its own per ProgID, so that simulators installed
    // under different ProgIDs do not share a LocalServer32 line.
    const auto& hkcr = platform::com::classesRoot();
    const QString clsid =
        QUuid::createUuidV5(QUuid(QStringLiteral("{6f1c0b8e-2b7e-4f55-9a51-0c7d3a5e1f00}")), inst.progId.toLower())
            .toString(QUuid::WithBraces)
            .toUpper();
    QStringList progIds{inst.progId};
    if (inst.progId.compare(QLatin1String("AutoCAD.Application"), Qt::CaseInsensitive) == 0)
        progIds << QStringLiteral("AutoCAD.Application.15");
    for (const QString& p : progIds) {
        if (auto s = hkcr.write(p + QStringLiteral("\\CLSID"), QString(), clsid); !s) return s;
    }
    if (progIds.size() > 1) {
        if (auto s = hkcr.write(inst.progId + QStringLiteral("\\CurVer"), QString(), progIds.last()); !s) return s;
    }
    const QString clsidKey = QStringLiteral("CLSID\\") + clsid;
    if (auto s = hkcr.write(clsidKey + QStringLiteral("\\LocalServer32"), QString(), inst.commandLine); !s) return s;
    if (auto s = hkcr.write(clsidKey + QStringLiteral("\\ProgID"), QString(), progIds.last()); !s) return s;
    // The CAD program installs its colour control with it; Marovelion brings the control's
    // code (ACADCOLOR.OCX) and finds it by this registration.
    const QString colour = QStringLiteral("AutoCAD.AcadColorCtrl.1");
    const QString colourId = QStringLiteral("{6D3C1A52-8E0F-4B7A-9C21-4F5E2B7A1C03}");
    if (auto s = hkcr.write(colour, QString(), QStringLiteral("AcadColorCtrl")); !s) return s;
    if (auto s = hkcr.write(colour + QStringLiteral("\\CLSID"), QString(), colourId); !s) return s;
    if (auto s = hkcr.write(QStringLiteral("CLSID\\") + colourId + QStringLiteral("\\ProgID"), QString(), colour); !s)
        return s;
    return hkcr.write(QStringLiteral("CLSID\\") + colourId + QStringLiteral("\\InprocServer32"), QString(),
                      QStringLiteral("ACADCOLOR.OCX"));
}

platform::Status uninstall(const QString& progId) {
    const auto& hkcr = platform::com::classesRoot();
    auto clsid = platform::com::classIdOfProgId(progId);
    if (clsid.ok()) {
        if (auto s = hkcr.removeTree(QStringLiteral("CLSID\\") + *clsid); !s) return s;
    }
    if (auto s = hkcr.removeTree(progId); !s) return s;
    if (progId.compare(QLatin1String("AutoCAD.Application"), Qt::CaseInsensitive) == 0)
        return hkcr.removeTree(QStringLiteral("AutoCAD.Application.15"));
    return {};
}

RegistryProfileStore::RegistryProfileStore(int release) {
    const QString rel = kAcadKey + QLatin1Char('\\') + releaseKey(release);
    QString product = readString(reg::Root::LocalMachine, rel, QStringLiteral("CurVer"));
    if (product.isEmpty()) product = QLatin1String(kMapProductKey);
    key_ = rel + QLatin1Char('\\') + product + QStringLiteral("\\Profiles");
}

QStringList RegistryProfileStore::profiles() const {
    QStringList names;
    reg::enumSubKeys(reg::Root::CurrentUser, key_, &names);
    return names;
}

bool RegistryProfileStore::create(const QString& profile) {
    if (profile.isEmpty() || profile.contains(QLatin1Char('\\'))) return false;
    return reg::createKey(reg::Root::CurrentUser, key_ + QLatin1Char('\\') + profile + QStringLiteral("\\General")) ==
           reg::kSuccess;
}

QString RegistryProfileStore::startProfile() const { return readString(reg::Root::CurrentUser, key_, QString()); }

void RegistryProfileStore::setStartProfile(const QString& profile) {
    reg::setString(reg::Root::CurrentUser, key_, QString(), profile);
}

QString RegistryProfileStore::value(const QString& profile, const QString& name) const {
    return readString(reg::Root::CurrentUser, key_ + QLatin1Char('\\') + profile + QStringLiteral("\\General"), name);
}

void RegistryProfileStore::setValue(const QString& profile, const QString& name, const QString& value) {
    reg::setString(reg::Root::CurrentUser, key_ + QLatin1Char('\\') + profile + QStringLiteral("\\General"), name,
                   value);
}

}  // namespace acadsim
