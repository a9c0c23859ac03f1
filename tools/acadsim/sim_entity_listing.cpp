#include "tools/acadsim/sim_entity_listing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace acadsim {

SimAnswer SimListedEntity::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    const bool get = kind == CallKind::PropertyGet;
    if (isMember(member, "Layer")) {
        if (get) return SimAnswer::value_(layer);
        if (kind == CallKind::PropertyPut && !args.isEmpty()) {
            layer = args.last().toString();
            return SimAnswer::none();
        }
    }
    if (isMember(member, "Coordinates") && get) return SimAnswer::value_(coordinates);
    if (isMember(member, "Closed") && get) return SimAnswer::value_(closed);
    if (isMember(member, "InsertionPoint") && get) return SimAnswer::value_(insertion);
    if (isMember(member, "Rotation") && get) return SimAnswer::value_(rotation);
    if (isMember(member, "Name") && get) return SimAnswer::value_(name);
    if (isMember(member, "TextString") && get) return SimAnswer::value_(text);
    if (isMember(member, "GetXData") && kind == CallKind::Method) {
        QString application;
        if (!textArg(args, 0, &application)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        const XData d = xdata.value(application.toUpper());
        return SimAnswer::value_(QVariantList{QVariant(d.types), QVariant(d.values)});
    }
    return SimEntity::invoke(member, kind, args);
}

namespace {

QVariantList numbers(const QJsonValue& value) {
    QVariantList out;
    for (const QJsonValue& v : value.toArray()) out << v.toDouble();
    return out;
}

}  // namespace

bool loadEntityListing(const QString& path, SimModelSpace& modelSpace, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Elementliste %1 kann nicht gelesen werden").arg(path);
        return false;
    }
    int lineNumber = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#')) continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        const QJsonObject o = doc.object();
        const QString type = o.value(QStringLiteral("type")).toString();
        if (parseError.error != QJsonParseError::NoError || !doc.isObject() || type.isEmpty()) {
            if (error)
                *error =
                    QStringLiteral("Elementliste %1, Zeile %2: kein Element").arg(path, QString::number(lineNumber));
            return false;
        }
        auto e = std::make_unique<SimListedEntity>(type, modelSpace.nextHandle());
        if (o.contains(QStringLiteral("layer"))) e->layer = o.value(QStringLiteral("layer")).toString();
        e->closed = o.value(QStringLiteral("closed")).toBool();
        e->coordinates = numbers(o.value(QStringLiteral("coordinates")));
        if (o.contains(QStringLiteral("insertion"))) {
            e->insertion = numbers(o.value(QStringLiteral("insertion")));
            while (e->insertion.size() < 3) e->insertion << 0.0;
        }
        e->rotation = o.value(QStringLiteral("rotation")).toDouble();
        e->name = o.value(QStringLiteral("name")).toString();
        e->text = o.value(QStringLiteral("text")).toString();
        const QJsonObject xdata = o.value(QStringLiteral("xdata")).toObject();
        for (auto it = xdata.begin(); it != xdata.end(); ++it) {
            SimListedEntity::XData d;
            for (const QJsonValue& pair : it.value().toArray()) {
                const QJsonArray p = pair.toArray();
                d.types << p.at(0).toInt();
                const QJsonValue v = p.at(1);
                d.values << (v.isDouble() ? QVariant(v.toDouble()) : QVariant(v.toString()));
            }
            e->xdata.insert(it.key().toUpper(), d);
        }
        modelSpace.append(std::move(e));
    }
    return true;
}

}  // namespace acadsim
