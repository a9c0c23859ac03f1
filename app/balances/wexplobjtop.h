// WEXPLOBJTOP, the object list window "Korvalin-Objekte": the objects of a drawing's balance
// result tables as a tree (root, then a group per table that holds rows: "Flächen" of FL_,
// "Linien" of LI_, "Punkte" of ME_, each object with its code, description and size).
// Selecting an object zooms the CAD program to it. The tree is built once at construction;
// each table is read in one pass and closed again, so the window keeps no table open.
// 300 x 500 pixels at (10, 10), on top of other windows; hiding remembers where it was.
#pragma once

#include "lib/my_data_window.h"

#include <QPoint>

class QTreeWidgetItem;

namespace marovelion {

class WEXPLOBJTOP : public MyExplorer {
    Q_OBJECT
public:
    WEXPLOBJTOP(QWidget* owner, const QString& directory, const QString& drawingName);
    ~WEXPLOBJTOP() override;

    WEXPLOBJTOP& SHOW();
    WEXPLOBJTOP& HIDE();
    WEXPLOBJTOP& AUSBLENDEN();
    bool VISIBLE() const { return visible_; }
    QTreeWidgetItem* SelectedItem() const { return selected_; }

    void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);

protected:
    // A plain show() and hide() of the caller do what SHOW and HIDE do.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The CAD program's answer to a zoom is waited for with client calls served meanwhile; one
    // may end this window (the next object list of its project window). It then closes at once
    // and goes once the tree's event that picked the object is done with it.
    void closeEvent(QCloseEvent* event) override;

private:
    void INITTREEVIEW();
    void INITDATA(const QString& directory, const QString& drawingName);

    QTreeWidgetItem* selected_ = nullptr;
    bool visible_ = false;
    QPoint origin_{10, 10};
    int zooming_ = 0;
    bool goAfterZoom_ = false;
};

}  // namespace marovelion
