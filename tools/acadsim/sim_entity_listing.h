// Drawings with content: entities read from an entity listing into a model space.
//
// The simulator keeps no DWG files; a drawing's model space is filled from a listing, a text
// file of one JSON object a line (blank lines and lines starting with "#" are skipped):
//   {"type": "AcDbPolyline", "layer": "ABC-DEF", "closed": true, "coordinates": [0,0, 10,0, 10,5],
//    "xdata": {"Korvalin_NT": [[1001, "Korvalin_NT"], [1000, "12345"]]}}
//   {"type": "AcDbBlockReference", "layer": "BAUM", "name": "360firl", "insertion": [1,2,0], "rotation": 1.57}
//   {"type": "AcDbText", "layer": "TEXT", "text": "Flur 3", "insertion": [5,5,0]}   (also "AcDbMText")
// An entity answers ObjectName, Handle, Layer, Coordinates, Closed, InsertionPoint (x, y, z),
// Rotation (radians), Name, TextString and GetXData(application). COM hands XDATA back in two
// out arguments; over our automation GetXData answers them as one array [types, values]
// (both empty when the entity carries no XDATA of that application).
#pragma once

#include "tools/acadsim/sim_document.h"

#include <QString>

namespace acadsim {

class SimListedEntity : public SimEntity {
public:
    struct XData {
        QVariantList types;
        QVariantList values;
    };
    SimListedEntity(QString objectName, QString handle)
        : SimEntity(objectName, std::move(handle), {}), kind_(std::move(objectName)) {}
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;

    QString layer = QStringLiteral("0");
    bool closed = false;
    QVariantList coordinates;
    QVariantList insertion{0.0, 0.0, 0.0};
    double rotation = 0;
    QString name;
    QString text;
    QMap<QString, XData> xdata;  // by upper-cased application name

private:
    QString kind_;
};

// Appends the entities of a listing (a path of this machine) to the model space. Fails with a
// German text naming the line when a line is no entity; what was read before stays.
bool loadEntityListing(const QString& path, SimModelSpace& modelSpace, QString* error);

}  // namespace acadsim
