// Icon resources of the project register, drawn by the program (32 x 32 and 16 x 16 pixels).
#pragma once

#include <QIcon>

namespace marovelion {

// The closed project: a closed yellow folder. The project list shows it beside every project.
class ICOPROJEKTCLOSED : public QIcon {
public:
    ICOPROJEKTCLOSED();
};

}  // namespace marovelion

namespace marovelion {

// The other icons of the register by their resource name: the open and closed pictures of a
// project and of each file category (ICOPROJEKTOPEN, ICOZEICHNUNGENOFFEN, ...), the
// categories' list pictures (ICOZEICHNUNG, ICORASTER, ICOTEXTE, ICOTABELLEN, ICOSACHDAT,
// ICOMM), and the explorer's window icon ICOPM_EXPLORER. Each carries a 16 and a 32 pixel
// picture; an unknown name gives the null icon.
QIcon registerIcon(const QString& name);

}  // namespace marovelion
