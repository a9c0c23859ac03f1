// Registry access below one predefined root key and an optional working sub-key.
//
// Every member that touches the registry does one operation and leaves the Windows result
// code in LastError (0 success, 2 not found, 234 more data, ...). No member raises an error
// or shows a message: a failed read gives the empty text, 0 or an empty list; only
// LastError tells an absent value from a stored empty one.
//
// Texts are REG_SZ and read through a 2048-byte buffer: a text of 2047 characters reads
// whole, a longer one reads as the empty text with LastError 234; the text ends at its
// first NUL and loses its trailing blanks. A text longer than 2046 characters, which no read
// could give back whole, is refused (LastError 87, nothing written, the old value kept), never
// stored cut. Numbers
// are REG_DWORD, read and written as 32-bit signed integers. A value of another type reads
// as the empty text or 0 with LastError 0. An empty value name is the key's default value.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Predefined root keys, with the handle values the registry gives them.
using RegistryHandle = std::uint32_t;
inline constexpr RegistryHandle HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RegistryHandle HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RegistryHandle HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr RegistryHandle HKEY_USERS = 0x80000003u;
inline constexpr RegistryHandle HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr RegistryHandle HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr RegistryHandle HKEY_DYN_DATA = 0x80000006u;

class _Class_Registry {
public:
    // Root HKEY_LOCAL_MACHINE, empty working sub-key and key class, LastError 0.
    _Class_Registry();
    virtual ~_Class_Registry();

    // The path below the root that every key path is relative to. Assigning stores the path
    // without outer blanks and backslashes (a single "\" stays) and answers what it stored.
    const QString& Working_SubKey() const { return workingSubKey_; }
    QString Working_SubKey(const QString& path);

    // The root. Assigning a predefined root (HKEY_PERFORMANCE_DATA excepted) stores it;
    // anything else stores HKEY_LOCAL_MACHINE. Answers the resulting root.
    RegistryHandle hKey() const { return root_; }
    virtual RegistryHandle hKey(RegistryHandle root);

    qint32 LastError() const { return lastError_; }
    // The German reason of LastError, empty when it is 0 (a hive file that cannot be written
    // is named with why).
    QString LastErrorText() const;
    qint32 LastError(qint32 code) { return lastError_ = code; }

    // The class text handed over when a key is created; no member changes it.
    const QString& KeyClass() const { return keyClass_; }

    // The full path below the root for a key path given to a member.
    QString Build_Full_SubKey(const QString& keyPath) const;

    QString GetString(const QString& keyPath, const QString& valueName);
    qint32 GetInt(const QString& keyPath, const QString& valueName);
    // Both create the key and every missing key on its path. Answer the result code.
    qint32 WriteString(const QString& keyPath, const QString& valueName, const QString& text);
    qint32 WriteInt(const QString& keyPath, const QString& valueName, qint32 number);
    qint32 CreateKey(const QString& keyPath);
    qint32 CreateSubKey(const QString& keyPath) { return CreateKey(keyPath); }
    // The names of the key's sub-keys (not its values), in enumeration order.
    QStringList Get_SubKey_ValueNames(const QString& keyPath);
    qint32 DeleteValue(const QString& keyPath, const QString& valueName);
    qint32 DeleteValueName(const QString& keyPath, const QString& valueName) { return DeleteValue(keyPath, valueName); }
    // Deletes the key; a key that still has sub-keys stays (code 5), as on Windows NT.
    qint32 DeleteSubKey(const QString& keyPath);
    qint32 Flush();

protected:
    void setRoot(RegistryHandle root) { root_ = root; }

private:
    QString workingSubKey_;
    QString keyClass_;
    qint32 lastError_ = 0;
    RegistryHandle root_ = HKEY_LOCAL_MACHINE;
};

// Registry objects pinned to one root: assigning hKey changes nothing and answers the root.
class Class_HKLM : public _Class_Registry {
public:
    Class_HKLM();
    using _Class_Registry::hKey;
    RegistryHandle hKey(RegistryHandle root) override;
};

class Class_HKCU : public _Class_Registry {
public:
    Class_HKCU();
    using _Class_Registry::hKey;
    RegistryHandle hKey(RegistryHandle root) override;
};

class Class_HKCR : public _Class_Registry {
public:
    Class_HKCR();
    using _Class_Registry::hKey;
    RegistryHandle hKey(RegistryHandle root) override;
};
