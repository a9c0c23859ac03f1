// The registry: one hive file per root key, shared by every process of the user.
//
// Hives live in KORVALIN_REGISTRY_DIR, else in $XDG_CONFIG_HOME/korvalin/registry (else
// ~/.config/korvalin/registry), one file per root named after it ("HKEY_CURRENT_USER.reg"
// and so on), in the registry export format (see hive.h). A missing file is an empty hive.
//
// HKEY_LOCAL_MACHINE is the machine's, not the user's: its hive lives beside the installation,
// in "registry" below the directory of the running program. The installation makes that
// directory and the hive belong to the administrator, so that every user reads the machine's
// settings and only the administrator changes them; a write without the right answers
// kCantWrite. A new machine hive is readable by all (0644), every other new hive is private to
// its user (0600). Only a program whose directory its user may write (a build tree, the demo's
// layout) takes the machine's hive from KORVALIN_MACHINE_REGISTRY_DIR, else, while
// KORVALIN_REGISTRY_DIR is set, from there; an installation ignores both for it.
//
// Every operation answers a Windows result code (kSuccess, kFileNotFound, ...). Reads see
// what other processes wrote: a hive is read again whenever its file changed. Every change
// is a read-modify-write under an exclusive lock on "<hive>.lock" and replaces the file
// atomically (temporary file, fsync, rename), so concurrent writers lose nothing.
//
// A hive file that does not parse is never overwritten: reads and writes of that hive
// answer kBadDb until the file is repaired, and hiveStatus() gives the German reason.
//
// Key paths are relative to the root, components separated by "\"; the empty path is the
// root itself. A path with an empty component ("A\\B", "\A") is refused with kBadPathname.
// Names compare without regard to letter case and keep the case first written.
//
// Thread-safe.
#pragma once

#include "platform/base/result.h"
#include "platform/registry/hive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform::registry {

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

// Windows result codes answered by this layer.
inline constexpr long kSuccess = 0;
inline constexpr long kFileNotFound = 2;   // no such key or value
inline constexpr long kAccessDenied = 5;   // e.g. deleting a root, or a key that has sub-keys
inline constexpr long kInvalidHandle = 6;  // a root without a hive (HKEY_DYN_DATA)
inline constexpr long kInvalidParameter = 87;
inline constexpr long kBadPathname = 161;
inline constexpr long kMoreData = 234;
inline constexpr long kNoMoreItems = 259;
inline constexpr long kBadDb = 1009;      // the hive file is damaged
inline constexpr long kCantWrite = 1013;  // the hive file could not be written

// "HKEY_CURRENT_USER" and so on.
QString rootName(Root root);
// The directory holding the hive files, and the file of one hive.
QString registryDirectory();
QString hiveFilePath(Root root);
// The directory of the HKEY_LOCAL_MACHINE hive (see above).
QString machineRegistryDirectory();

// The German reason of a result code of an operation on `root` (empty for kSuccess): for a
// hive that cannot be read or written, the file and why.
QString resultText(Root root, long code);

// Whether the hive can be used; a failure carries the German reason (damaged file,
// unreadable or unwritable file). Reading it re-checks the file.
Status hiveStatus(Root root);

// Moves a hive file that cannot be used (hiveStatus() fails) aside, under the writers' lock, to
// "<root name>-beschädigt-<yyyyMMdd-HHmmss>.reg" beside it (with "-2", "-3" ... while that name
// is taken); the hive then starts empty. Answers the new path, or an empty text when the hive
// was in order (nothing moved). Never replaces a file.
Result<QString> setDamagedHiveAside(Root root);

// kSuccess when the key exists.
long openKey(Root root, const QString& path);
// Creates the key and every missing key on its path.
long createKey(Root root, const QString& path);

struct QueriedValue {
    std::uint32_t type = kRegNone;
    QByteArray data;
};
// Reads one value; an empty name is the default value.
long queryValue(Root root, const QString& path, const QString& name, QueriedValue* out);
// A text value as the class library's callers read it: into a buffer of kTextBufferBytes with
// one byte a character and its terminating zero. kMoreData (and no text) when the value does not
// fit there; an empty text when it is no REG_SZ; trailing blanks dropped.
inline constexpr qsizetype kTextBufferBytes = 2048;
long queryText(Root root, const QString& path, const QString& name, QString* text);
// The longest text those callers write whole: a longer one would not read back as written.
inline constexpr qsizetype kLongestText = 2046;
// Writes one value, creating the key and every missing key on its path.
long setValue(Root root, const QString& path, const QString& name, std::uint32_t type, const QByteArray& data);
long setString(Root root, const QString& path, const QString& name, const QString& text);
long setDword(Root root, const QString& path, const QString& name, std::uint32_t number);

long deleteValue(Root root, const QString& path, const QString& name);
// Deletes a key that has no sub-keys (its values go with it); a key with sub-keys answers
// kAccessDenied, the root itself kAccessDenied.
long deleteKey(Root root, const QString& path);
// Deletes a key with everything below it.
long deleteTree(Root root, const QString& path);

// The names of the key's sub-keys / values, in the order they were created.
long enumSubKeys(Root root, const QString& path, QStringList* names);
long enumValues(Root root, const QString& path, std::vector<Value>* values);
// The sub-key name at an index: kNoMoreItems past the last one.
long enumSubKey(Root root, const QString& path, int index, QString* name);

// Every change is on disk when its call returns; flushing has nothing left to do.
long flush(Root root);

}  // namespace platform::registry
