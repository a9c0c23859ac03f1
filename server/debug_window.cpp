#include "server/debug_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace marovelion {

DebugWindow::DebugWindow() {
    setObjectName(QStringLiteral("KVFSServDebugWindow"));
    setWindowTitle(QStringLiteral("_MarovActiveXServer Debug Window"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setGeometry(0, 0, 500, 0);
    showMinimized();
}

void DebugWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::exit(0);
}

}  // namespace marovelion
