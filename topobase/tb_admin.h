// What the Topobase administration does to a store: the text classes of the export with the
// label classes its message asks for, as the TB-Administrator made them.
#pragma once

#include "topobase/tb_store.h"

namespace marovelion {

// The topic, the eight text classes with their attributes and, for each, the automatic label
// class class + "_TBL" labelled by "select f.kv_text from <class> f where f.fid = $id". What
// exists already is left as it is.
Status createTextLabelClasses(TopobaseStore& store, const QString& topic = QStringLiteral("TB_Korvalin"));

// The administration command line (tbadmin); answers the exit code, writes to out and err.
int runAdministration(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace marovelion
