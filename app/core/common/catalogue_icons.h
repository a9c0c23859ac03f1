// The images of the catalogue, by their resource names: the tab images ICOOVRED and ICOOVGREEN
// (a red and a green disc), the tree icons (ICOFS2, ICOPLANZV01 .. ICOPLANZV15, ICOMAROV,
// ICOHAUS, ICOBAUM, ICOAUTO, ICOLEUCHTE, ICOMOEBEL, ICOMENSCH, ICOSCHLEPPKURVE, ICOWENDEANLAGE,
// ICOPLANZVUDEF) and the kind page's images BMPOVFLAECHE1, BMPOBJVERWLINIE and ICOOBJVERWPUNKT.
// They are drawn by the program itself; an unknown name gives a null icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace marovelion {

QIcon catalogueIcon(const QString& resourceName);
// The kind page's 64 x 64 images (bitmaps and the point icon alike).
QPixmap catalogueBitmap(const QString& resourceName);

// The tree's image list in its order: position 1 ICOFS2, then the groups.
const QStringList& treeIconNames();

}  // namespace marovelion
