// Reads or writes the catalogue password as the program does, for the tests that run it as
// another user than the one who installed the machine's settings.
//
//   catalogue_password_probe check <typed>   exit 0 when <typed> matches the stored password
//   catalogue_password_probe store <new>     exit 0 when the new password was stored
#include "app/catalogue/catalogue_password.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: catalogue_password_probe check|store <text>\n");
        return 2;
    }
    using namespace marovelion::catalogue;
    if (args[1] == QLatin1String("check")) return passwordMatches(args[2], storedPassword()) ? 0 : 1;
    if (args[1] == QLatin1String("store")) {
        const platform::Status s = storePassword(args[2]);
        if (!s.ok()) std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return s.ok() ? 0 : 1;
    }
    return 2;
}
