#include "lib/class_registry.h"

#include "platform/registry/registry.h"

namespace reg = platform::registry;

namespace {

reg::Root rootOf(RegistryHandle h) {
    switch (h) {
    case HKEY_CLASSES_ROOT: return reg::Root::ClassesRoot;
    case HKEY_CURRENT_USER: return reg::Root::CurrentUser;
    case HKEY_USERS: return reg::Root::Users;
    case HKEY_CURRENT_CONFIG: return reg::Root::CurrentConfig;
    case HKEY_DYN_DATA: return reg::Root::DynData;
    default: return reg::Root::LocalMachine;
    }
}

// Removes leading and trailing blanks (blanks only, as the runtime's AllTrim does).
QString allTrim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

// Steps shared by the working sub-key and every key path: outer blanks, then outer
// backslashes, as long as more than one character remains.
QString stripOuter(const QString& path) {
    QString p = allTrim(path);
    while (p.size() > 1 && p.endsWith(u'\\')) p.chop(1);
    while (p.size() > 1 && p.startsWith(u'\\')) p.remove(0, 1);
    return p;
}

// The size the data would take in an ANSI caller's buffer: texts convert to one byte per
// character.
qsizetype ansiSize(const reg::QueriedValue& v) {
    if (v.type == reg::kRegSz || v.type == reg::kRegExpandSz || v.type == reg::kRegMultiSz)
        return (v.data.size() + 1) / 2;
    return v.data.size();
}

}  // namespace

_Class_Registry::_Class_Registry() = default;
_Class_Registry::~_Class_Registry() = default;

QString _Class_Registry::Working_SubKey(const QString& path) {
    workingSubKey_ = stripOuter(path);
    return workingSubKey_;
}

RegistryHandle _Class_Registry::hKey(RegistryHandle root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
    case HKEY_CURRENT_USER:
    case HKEY_LOCAL_MACHINE:
    case HKEY_USERS:
    case HKEY_CURRENT_CONFIG:
    case HKEY_DYN_DATA: root_ = root; break;
    default: root_ = HKEY_LOCAL_MACHINE;
    }
    return root_;
}

QString _Class_Registry::Build_Full_SubKey(const QString& keyPath) const {
    QString p = stripOuter(keyPath);
    if (p == u"\\") p.clear();
    if (allTrim(p).isEmpty()) return workingSubKey_;
    if (workingSubKey_.isEmpty()) return allTrim(p);
    return workingSubKey_ + u'\\' + allTrim(p);
}

QString _Class_Registry::LastErrorText() const { return reg::resultText(rootOf(root_), lastError_); }

QString _Class_Registry::GetString(const QString& keyPath, const QString& valueName) {
    QString text;
    lastError_ = qint32(reg::queryText(rootOf(root_), Build_Full_SubKey(keyPath), valueName, &text));
    return text;
}

qint32 _Class_Registry::GetInt(const QString& keyPath, const QString& valueName) {
    reg::QueriedValue v;
    lastError_ = qint32(reg::queryValue(rootOf(root_), Build_Full_SubKey(keyPath), valueName, &v));
    if (lastError_ != reg::kSuccess) return 0;
    if (ansiSize(v) > 4) {
        lastError_ = qint32(reg::kMoreData);
        return 0;
    }
    if (v.type != reg::kRegDword) return 0;
    std::uint32_t n = 0;
    for (qsizetype i = v.data.size() - 1; i >= 0; --i) n = (n << 8) | uchar(v.data[i]);
    return qint32(n);
}

qint32 _Class_Registry::WriteString(const QString& keyPath, const QString& valueName, const QString& text) {
    // A cut text would be another value than the caller's (another path, another name).
    if (text.size() > reg::kLongestText) {
        lastError_ = qint32(reg::kInvalidParameter);
        return lastError_;
    }
    lastError_ = qint32(reg::setString(rootOf(root_), Build_Full_SubKey(keyPath), valueName, text));
    return lastError_;
}

qint32 _Class_Registry::WriteInt(const QString& keyPath, const QString& valueName, qint32 number) {
    lastError_ = qint32(reg::setDword(rootOf(root_), Build_Full_SubKey(keyPath), valueName, std::uint32_t(number)));
    return lastError_;
}

qint32 _Class_Registry::CreateKey(const QString& keyPath) {
    lastError_ = qint32(reg::createKey(rootOf(root_), Build_Full_SubKey(keyPath)));
    return lastError_;
}

QStringList _Class_Registry::Get_SubKey_ValueNames(const QString& keyPath) {
    QStringList names;
    const long rc = reg::enumSubKeys(rootOf(root_), Build_Full_SubKey(keyPath), &names);
    lastError_ = rc == reg::kNoMoreItems ? 0 : qint32(rc);
    return names;
}

qint32 _Class_Registry::DeleteValue(const QString& keyPath, const QString& valueName) {
    lastError_ = qint32(reg::deleteValue(rootOf(root_), Build_Full_SubKey(keyPath), valueName));
    return lastError_;
}

qint32 _Class_Registry::DeleteSubKey(const QString& keyPath) {
    lastError_ = qint32(reg::deleteKey(rootOf(root_), Build_Full_SubKey(keyPath)));
    return lastError_;
}

qint32 _Class_Registry::Flush() {
    lastError_ = qint32(reg::flush(rootOf(root_)));
    return lastError_;
}

Class_HKLM::Class_HKLM() { setRoot(HKEY_LOCAL_MACHINE); }
RegistryHandle Class_HKLM::hKey(RegistryHandle) { return hKey(); }

Class_HKCU::Class_HKCU() { setRoot(HKEY_CURRENT_USER); }
RegistryHandle Class_HKCU::hKey(RegistryHandle) { return hKey(); }

Class_HKCR::Class_HKCR() { setRoot(HKEY_CLASSES_ROOT); }
RegistryHandle Class_HKCR::hKey(RegistryHandle) { return hKey(); }
