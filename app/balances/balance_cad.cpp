#include "app/balances/balance_cad.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/program_log.h"

namespace marovelion {

namespace {
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

QString showObjectCommand(const QString& objectId) {
    const platform::Result<QString> text = LispCall(QStringLiteral("C:OBJZEIG")).string(objectId).text();
    return text.ok() ? *text : QString();
}

bool showObjectInCad(const QString& objectId) {
    const QString id = objectId.trimmed();
    if (id.isEmpty()) return false;
    const QString command = showObjectCommand(id);
    if (command.isEmpty()) {
        QString shown = id;
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('?');
        LOGGING(QStringLiteral("Objekt-ID nicht an AutoCAD gesendet: ") + shown);
        return false;
    }
    if (sink()) {
        sink()(command);
        return true;
    }
    acadLink().ACADCMD(command);
    acadLink().ACADSHOW();
    return true;
}

void setCadCommandSinkForTest(std::function<void(const QString&)> s) { sink() = std::move(s); }

}  // namespace marovelion
