// The template drawing of the Topobase display models ("TB-PROTOTYP" below ROOT\Extras), read in
// one place: the display-model dialog takes it, and the Topobase page of the preferences shows
// in its empty field the drawing that then applies.
//
// A stored text is the template as the user gave it; an empty one stands for KVTOPOBASE.DWG in
// the system directory beside the data directory (the data directory's sibling "SYS").
#pragma once

#include <QString>

namespace marovelion {

// The template that applies while none is stored.
QString TopobasePrototypeDefault();
// The stored template, else the default.
QString TopobasePrototypeDrawing();

}  // namespace marovelion
