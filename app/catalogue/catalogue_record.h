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
//
// The fields: recordFields() is the one list of the record's 101 fields (name, type, width,
// decimals) in the order of the master table, with the version each field describes. Most
// parameters come twice, once for the black-and-white and once for the colour version of a
// designation: the colour field carries "_F" or "F", the black-and-white one "_SW" or no
// suffix; in RS_PW_2/RS_PW_1 and RS_VSZP2/RS_VSZP1 "2" is black and white and "1" colour; the
// layer sets S and F are the two versions (G area boundaries and N neutral serve both).
// newRecordDefaults() are the values of a new record, in the order they are written. The
// shipped source of KVNT states the same fields and defaults; a test holds them together.
//
// Value conventions: a yes/no field is one character, and only exactly "1" reads as yes
// (isYes); an AutoCAD colour index is a text three wide, right-aligned (colourIndexText).
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <QString>

#include <optional>

#include <vector>

namespace marovelion {

namespace catalogue {

// Which version of a designation a field describes.
enum class Version { Both, BlackWhite, Colour };

struct RecordField {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    Version version = Version::Both;
    QString partner;  // the same parameter of the other version; empty when the field has none
};

// The record's fields in the order of the master table.
const std::vector<RecordField>& recordFields();
// The same as a table structure (what KVNT and every profile table are made of).
platform::xbase::Structure recordStructure();
// The field of that name (any case), or none.
const RecordField* recordField(const QString& name);
// The colour field of a black-and-white one and the other way round; empty when it has none.
QString colourFieldOf(const QString& blackWhiteField);
QString blackWhiteFieldOf(const QString& colourField);

// A character field that holds a number the CAD program and the Topobase link read as one (a
// hatch's angle, scale and colour, a layer's colour and line-type factor, a block spacing, a
// polyline's width or offset, a symbol's factors and angle, which may also be "pause"): the number field a typed text
// is read as, with the field's width and no decimals for a colour index; none for every other field.
std::optional<platform::xbase::FieldDef> numberFieldOfText(const QString& field);
// A text for `field` as the record keeps it: for a field of numberFieldOfText() a number as
// fieldValueOfText() reads it, stored as typed with its decimal comma a point ("2,5" as "2.5";
// blanks kept, so that a colour index keeps its width), or an empty text; any other text refused
// with the reading's German reason, except a symbol's angle picked on the screen, kept as it is.
// Other fields take the text as it is.
platform::Result<QString> textAsStored(const QString& field, const QString& text);
// A symbol's insertion angle (S_WIN) that the CAD program takes as picked on the screen: a
// text with "pau" in it, in any case ("pause").
bool angleIsPickedOnScreen(const QString& angle);

struct FieldDefault {
    QString field;
    platform::xbase::Value value;
};
// The values of a new record, in the order setDefaults writes them.
const std::vector<FieldDefault>& newRecordDefaults();

// A yes/no field reads as yes only when it holds exactly "1".
bool isYes(const QString& flag);
// An AutoCAD colour index as the record stores it: three wide, right-aligned ("  7").
QString colourIndexText(int index);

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

// SETDEFAULTS: the values of a new record that is neither a copy nor an import
// (newRecordDefaults), written into the current (freshly appended) record in their fixed
// order; every other field stays blank. False when a write was refused.
bool setDefaults(MyServer& table);

}  // namespace catalogue

}  // namespace marovelion
