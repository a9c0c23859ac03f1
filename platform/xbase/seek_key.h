// SeekKey: the key under which an order over UPPER(...) files a text. Every seek for a name,
// code or word that a user typed or a client sent builds its key here, so that it meets the
// keys the engine made: the engine's Upper keeps "ß" ("HAUPTSTRAßE"), where QString::toUpper
// makes "SS", which no key of such an order holds. Trimming stays the caller's: leading blanks
// belong to some names.
#pragma once

#include "platform/xbase/functions.h"

#include <QString>

namespace platform::xbase {

inline QString SeekKey(const QString& text) { return Upper(text); }

}  // namespace platform::xbase
