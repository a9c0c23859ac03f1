// Icon resources of the project window, drawn by the program (16 x 16 and 32 x 32 pixels): the
// open project, the window's layout icon, and the six symbols of its tabs and file lists.
#pragma once

#include <QIcon>
#include <QList>

namespace marovelion {

// The open project: an open yellow folder.
class ICOPROJEKTOPEN : public QIcon {
public:
    ICOPROJEKTOPEN();
};

// The icon the window's layout gives it before the project window sets its own.
class ICOPROJEKTLADEN_Gen : public QIcon {
public:
    ICOPROJEKTLADEN_Gen();
};

// The tab and list symbols: a drawing sheet, a text page, a table grid, a database drum, a
// film strip and a raster image.
class ICOACADMAP : public QIcon {
public:
    ICOACADMAP();
};
class ICOPM_TEXTE : public QIcon {
public:
    ICOPM_TEXTE();
};
class ICOPM_TABELLEN : public QIcon {
public:
    ICOPM_TABELLEN();
};
class ICOPM_SACHDATEN : public QIcon {
public:
    ICOPM_SACHDATEN();
};
class ICOPM_MULTIMEDIA : public QIcon {
public:
    ICOPM_MULTIMEDIA();
};
class ICOPM_RASTER : public QIcon {
public:
    ICOPM_RASTER();
};

// The window's image list in its order: ICOACADMAP, ICOPM_TEXTE, ICOPM_TABELLEN,
// ICOPM_SACHDATEN, ICOPM_MULTIMEDIA, ICOPM_RASTER. Image number n of a tab or a list item is
// position n of this list (1-based); 0 is no image.
QList<QIcon> projectWindowImages();
// The image of that number, the null icon for 0 or a number beyond the list.
QIcon projectWindowImage(const QList<QIcon>& images, int number);

}  // namespace marovelion
