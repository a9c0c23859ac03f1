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
