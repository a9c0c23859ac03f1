#include "server/kvfs_test_probe.h"

#include "platform/gui/tree_view.h"
#include "server/kvfsserv.h"
#include "server/wdlg_symbol_library.h"
#include "server/wexplfstop.h"

#include <QApplication>
#include <QTimer>

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

namespace {

wdlgDWGChoice* openLibrary() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<wdlgDWGChoice*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

void AddKvfsTestProbe(KVFSSERV& application) {
    application.addMethod(
        QStringLiteral("KVTESTUSERLIB"),
        [](CallContext& c) -> Result<Variant> {
            wdlgDWGChoice* d = openLibrary();
            const QString action = c.arg(0).text();
            const QString verb = action.section(u' ', 0, 0);
            const QString rest = action.section(u' ', 1);
            if (!d) return Variant(false);
            // After this answer has left: the library's answer to its own caller must not
            // overtake it.
            if (verb == u"dblclick")
                QTimer::singleShot(0, d, [d, k = rest.toInt()] { d->OCXDWGDBLCLICK(k); });
            else if (verb == u"click")
                d->OCXDWGCLICK(rest.toInt());
            else if (verb == u"distance")
                d->setDistanceText(rest);
            else if (verb == u"open")
                ;  // only whether one is open
            else if (verb == u"ok")
                QTimer::singleShot(0, d, [d] { d->PBOK(); });
            else if (verb == u"cancel")
                QTimer::singleShot(0, d, [d] { d->PBAbbruch(); });
            else
                return Variant(false);
            return Variant(true);
        },
        1, 1);
    application.addMethod(
        QStringLiteral("KVTESTPOPUP"),
        [&application](CallContext& c) -> Result<Variant> {
            auto* p = dynamic_cast<WEXPLFSTOP*>(application.popup());
            if (!p) return Variant(QString());
            const QString action = c.arg(0).text();
            if (action == u"state")
                return Variant(QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(p->isVisible() ? 1 : 0)
                                   .arg(p->x())
                                   .arg(p->y())
                                   .arg(p->width())
                                   .arg(p->height()));
            if (action.startsWith(QLatin1String("dblclick "))) {
                QTreeWidgetItem* item = p->Tree()->GetItem(action.mid(9));
                if (!item) return Variant(false);
                emit p->Tree()->itemDoubleClicked(item, 0);
                return Variant(true);
            }
            return Variant(false);
        },
        1, 1);
}

}  // namespace marovelion
