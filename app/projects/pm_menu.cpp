#include "app/projects/pm_menu.h"

#include "platform/gui/data_window.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace marovelion {

namespace {
const QString kCarrier = QStringLiteral("X");
const QString kView = QStringLiteral("&Ansicht");
}  // namespace

PM_MENU::PM_MENU() {
    AddPopup(QString(), kCarrier);
    AddItem(kCarrier, 1431, QStringLiteral("PB_BEARBEITEN"), QStringLiteral("Ö&ffnen"));
    AddSeparator(kCarrier);
    AddItem(kCarrier, 1433, QStringLiteral("PB_NEU"), QStringLiteral("&Neu..."));
    AddSeparator(kCarrier);
    AddItem(kCarrier, 1435, QStringLiteral("PB_LOESCHEN"), QStringLiteral("&Löschen..."));
    AddSeparator(kCarrier);
    AddPopup(kCarrier, kView);
    AddItem(kView, 1438, QStringLiteral("VIEWICONS"), QStringLiteral("&Große Symbole"));
    AddItem(kView, 1439, QStringLiteral("VIEWSMALLICONS"), QStringLiteral("&Kleine Symbole"));
    AddItem(kView, 1440, QStringLiteral("VIEWLIST"), QStringLiteral("&Liste"));
    AddItem(kView, 1441, QStringLiteral("VIEWDETAIL"), QStringLiteral("&Details"));
    AddSeparator(kCarrier);
    AddItem(kCarrier, 1443, QStringLiteral("LOADDWG"), QStringLiteral("Zeichnung &importieren..."));
}

QMenu* PM_MENU::BuildContextMenu(QWidget* list, Handler handler) {
    QMenu* whole = BuildPopup(list, std::move(handler));
    // The whole menu holds the carrier popup only; its own menu is what a right click shows.
    for (QAction* a : whole->actions())
        if (a->menu()) {
            QMenu* carrier = a->menu();
            carrier->setParent(list, carrier->windowFlags());
            whole->deleteLater();
            return carrier;
        }
    return whole;
}

void attachContextMenu(QWidget* list, PM_MENU& menu, QWidget* page) {
    QPointer<QWidget> target(page);
    QMenu* popup = menu.BuildContextMenu(list, [target](int, const QString& name) {
        if (auto* window = qobject_cast<platform::gui::DataWindow*>(target.data())) window->InvokeMember(name);
    });
    popup->setObjectName(QStringLiteral("PM_MENU"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, popup,
                     [list, popup](const QPoint& at) { popup->popup(list->mapToGlobal(at)); });
}

}  // namespace marovelion
