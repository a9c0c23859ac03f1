// The icon resources of the main program: the program's own, the information, the new project
// and the question icon. They are drawn by the program itself, each at 16 and 32 pixels.
#pragma once

#include <QIcon>

namespace marovelion {

class AAAAPPICO : public QIcon {
public:
    AAAAPPICO();
};
class ICOINFO : public QIcon {
public:
    ICOINFO();
};
class ICONEU_Gen : public QIcon {
public:
    ICONEU_Gen();
};
class ICOQUESTION : public QIcon {
public:
    ICOQUESTION();
};

}  // namespace marovelion
