// The catalogue record: one planning designation, one row of the master table KVNT and of
// every object-profile table (which share KVNT's structure).
//
// The code (CODE_NR): characters 1-2 are the group. A code of exactly five characters whose
// characters 3-5 are "000" is a group heading; one whose characters 4-5 are "00" (and that is
// no group heading) a sub-heading; every other code is a designation proper. Codes are looked
// up trimmed and upper-cased through the tag CODE_NR.
//
// Tags of a catalogue table, in its own compound index: "CODE_NR" on UPPER(CODE_NR), always,
// and "alt_code" on upper(ALT_CODE) when the table has the field ALT_CODE (the code of the
// older code system, see dbCodeUpdate).
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QString>

#include <vector>

namespace marovelion {

namespace catalogue {

inline const QString kMasterTable = QStringLiteral("KVNT");
inline const QString kCodeNr = QStringLiteral("CODE_NR");
inline const QString kTypus = QStringLiteral("TYPUS");
inline const QString kAltCode = QStringLiteral("ALT_CODE");
inline const QString kUserMod = QStringLiteral("USERMOD");

platform::xbase::OrderDefinition codeNrOrder();
platform::xbase::OrderDefinition altCodeOrder();
// The tags a table of this structure carries: CODE_NR, and alt_code when it has ALT_CODE.
std::vector<platform::xbase::OrderDefinition> catalogueOrders(const platform::xbase::Structure& structure);

bool isGroupHeading(const QString& code);
bool isSubHeading(const QString& code);

// The code as the catalogue looks it up: trimmed and upper-cased.
QString lookupCode(const QString& code);

// The values of a new record that is neither a copy nor an import, written into the current
// (freshly appended) record in their fixed order; every other field stays blank.
void setDefaults(MyServer& table);

}  // namespace catalogue

}  // namespace marovelion
