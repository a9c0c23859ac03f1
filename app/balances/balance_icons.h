// The icons of the balance windows, by the names of their icon classes: ICOFLAECHE,
// ICOFLBILFLAECHE, ICOFLBILGRUPPE, ICOFLPULI, ICOLINIE, ICOPUNKT (16 x 16). Drawn here, as
// the program ships no icon resources of its own.
#pragma once

#include <QIcon>
#include <QString>

namespace marovelion {

QIcon balanceIcon(const QString& name);

}  // namespace marovelion
