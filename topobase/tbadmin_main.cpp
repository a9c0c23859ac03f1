// tbadmin: the administration of a Topobase store (see tb_admin.h).
#include "topobase/tb_admin.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return marovelion::runAdministration(app.arguments().mid(1), out, err);
}
