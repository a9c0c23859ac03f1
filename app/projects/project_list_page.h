// What the project window asks of each of its list pages (the drawings page and the five
// file pages), in the order it asks: the file-type mask TYP, the directory PFAD, the image
// list, the icon index of the page's items, the list columns and items, the page name NAME;
// when the window is opened for a file, the start file STARTDATEI and the open operation
// PB_BEARBEITEN.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QWidget;

namespace marovelion {

class ProjectListPage {
public:
    virtual ~ProjectListPage() = default;

    // The page as a widget, to append it to the window's tab control.
    virtual QWidget* Page() = 0;
    virtual void TYP(const QString& mask) = 0;
    virtual void PFAD(const QString& directory) = 0;
    virtual void IMAGELIST(const QList<QIcon>& images) = 0;
    virtual void ICONINDEX(int number) = 0;
    virtual void CREATELISTVIEWCOLUMNS() = 0;
    virtual void CREATELISTVIEWITEMS() = 0;
    virtual void NAME(const QString& pageName) = 0;
    virtual void STARTDATEI(const QString& file) = 0;
    virtual void PB_BEARBEITEN() = 0;
};

}  // namespace marovelion
