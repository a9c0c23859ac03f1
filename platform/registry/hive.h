// One registry hive in memory, and its text form.
//
// The text form is the registry export format ("Windows Registry Editor Version 5.00"): a
// header line, then one "[ROOT\Key\Path]" section per key, each followed by its values:
//   "name"="text"            REG_SZ (escapes \\ and \")
//   "name"=dword:0000000a    REG_DWORD
//   "name"=hex:01,02         REG_BINARY
//   "name"=hex(N):..         any other type N (hex digits), data as bytes
//   @=...                    the key's default (unnamed) value
// Lines may continue after a trailing "\"; blank lines and lines starting with ";" are
// ignored. "REGEDIT4" files are read as well. Parsing never guesses: a line it does not
// understand makes the whole text damaged, with a German message naming the line.
//
// Key and value names compare without regard to letter case and keep the case they were
// first written with.
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform::registry {

// Value types, numbered as the registry numbers them.
enum ValueType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
};

struct Value {
    QString name;  // empty: the default value
    std::uint32_t type = kRegNone;
    QByteArray data;  // as the registry stores it: texts in UTF-16LE with their NUL
};

// Data helpers for the common types.
QByteArray textData(const QString& text);    // UTF-16LE plus a terminating NUL
QByteArray dwordData(std::uint32_t number);  // 4 bytes, little endian
// The text of REG_SZ-like data: UTF-16LE up to the first NUL (or the end).
QString textOf(const QByteArray& data);

class Key {
public:
    explicit Key(QString name = {}) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    // Sub-keys and values in the order they were created.
    Key* child(const QString& name) const;
    Key* addChild(const QString& name);  // returns the existing child when there is one
    bool removeChild(const QString& name);
    QStringList childNames() const;
    bool hasChildren() const { return !children_.empty(); }

    const Value* value(const QString& name) const;
    void setValue(Value v);  // keeps the case of an existing name
    bool removeValue(const QString& name);
    const std::vector<Value>& values() const { return values_; }

    const std::vector<std::unique_ptr<Key>>& children() const { return children_; }

private:
    QString name_;
    std::vector<std::unique_ptr<Key>> children_;
    std::vector<Value> values_;
};

// Splits a key path at "\"; fails (empty list and false) when a component is empty.
bool splitKeyPath(const QString& path, QStringList* parts);

class Hive {
public:
    // rootName is the section prefix, e.g. "HKEY_CURRENT_USER".
    explicit Hive(QString rootName) : rootName_(std::move(rootName)), root_(rootName_) {}

    const QString& rootName() const { return rootName_; }
    Key& root() { return root_; }
    const Key& root() const { return root_; }

    // The key at the path below the root, or nullptr. An empty path is the root.
    Key* find(const QString& path) const;
    // The key at the path, creating every missing key on the way; nullptr for a bad path.
    Key* create(const QString& path);

    // Parses a whole hive file (bytes as read from disk). sourceName names the file in
    // the message of a failure.
    static Result<std::shared_ptr<Hive>> parse(const QString& rootName, const QByteArray& bytes,
                                               const QString& sourceName);
    // The export-format text of the hive, UTF-8, "\n" line ends.
    QByteArray serialize() const;

private:
    QString rootName_;
    Key root_;
};

}  // namespace platform::registry
