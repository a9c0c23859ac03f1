// The process-wide store of named values.
//
// Maps a key (a symbol: compared without regard to case) to a value of any kind: a text, a
// number, a logical or an object (a GlobalObjectPtr inside the QVariant). Entries keep the
// order in which their keys were first added; a key is there at most once. The store comes
// into being empty at the first call and ends with AxitGlobal; a later call starts a new one.
//
// Objects of the classes FONT, BRUSH, DRAWOBJECT and HELPDISPLAY (their own class name,
// not a base class's) are destroyed when KillGlobal or AxitGlobal removes them; replacing a
// value never destroys the old one. Used from the GUI thread only; not locked.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// An object that can live in the store.
class GlobalObject {
public:
    virtual ~GlobalObject();
    // The name of the object's own class, in capitals ("FONT", "BRUSH", ...).
    virtual QString ClassName() const = 0;
    // Frees what the object holds; the object itself stays valid.
    virtual void Destroy() = 0;
};
using GlobalObjectPtr = std::shared_ptr<GlobalObject>;
Q_DECLARE_METATYPE(GlobalObjectPtr)

// The value of a key, or an invalid QVariant (the empty value) when the key is not there.
QVariant GetGlobal(const QString& key);
// Replaces the key's value (answering the previous one) or appends a new entry (answering
// the new value).
QVariant SetGlobal(const QString& key, const QVariant& value);
QVariant AddGlobal(const QString& key, const QVariant& value);
// Removes the entry, destroying its value when it is an object of a destroyable class;
// answers the removed value, or the empty value when the key was not there.
QVariant KillGlobal(const QString& key);
// Destroys every value that is an object of a destroyable class, in store order, then
// discards the store. Answers the empty value.
QVariant AxitGlobal();
// The keys in store order (for diagnostics); empty when there is no store.
QStringList GlobalKeys();
// True when the value is an object whose own class name is one of classNames (compared
// without regard to case, as symbols are).
bool IsInstanceInList(const QVariant& object, const QStringList& classNames);
