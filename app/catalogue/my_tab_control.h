// MyTabControl: the tab control of the catalogue window (TABOBJVERW). Besides the tabs of the
// window layer's tab control it keeps two lists in the order the tabs were appended: the page
// windows (ATABS) and the tab symbols (ANAMESYM), so that the window reaches a page and its tab
// by position. Nothing removes or reorders entries, so a position stays valid for the life of
// the control.
//
// Tab images: SetImageList gives the control its images (the catalogue window gives it red,
// then green); an image number is 1-based into that list, 0 for none.
//
// The tabs stand on the left of the pages, one under the other, their captions written across
// and never shortened: the eleven captions of the catalogue are far wider than a row of tabs
// above the pages, which would cut them or hide them behind scroll arrows.
#pragma once

#include "platform/gui/tab_control.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace marovelion {

class MyTabControl : public platform::gui::TabControl {
    Q_OBJECT
public:
    explicit MyTabControl(QWidget* owner, int id = 0);

    // Appends the tab through the base; FALSE when the base could not (no page). The page and
    // the symbol are appended to ATABS and ANAMESYM in any case.
    bool APPENDTAB(const QString& symbol, const QString& caption, QWidget* page, int image);
    // The tip text of the tab with that symbol; FALSE when there is none.
    bool AddTipText(const QString& symbol, const QString& tip);
    // The image (1-based into the image list) of the tab with that symbol.
    bool SetTabImage(const QString& symbol, int image);
    // The image number a tab shows; 0 for none.
    int TabImage(const QString& symbol) const;

    void SetImageList(QList<QIcon> images) { images_ = std::move(images); }
    const QList<QIcon>& ImageList() const { return images_; }

    const QList<QPointer<QWidget>>& ATABS() const { return pages_; }
    const QStringList& ANAMESYM() const { return symbols_; }
    // The page of the tab that is shown; none when there is no tab.
    QWidget* CurrentPage() const { return currentWidget(); }

private:
    QIcon imageAt(int image) const;
    QList<QPointer<QWidget>> pages_;
    QStringList symbols_;
    QList<QIcon> images_;
};

}  // namespace marovelion
