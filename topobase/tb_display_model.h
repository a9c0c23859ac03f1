// The local tables of the display-model generation, in the work directory (WorkDir()).
//
// TBDM (TBDM.DBF/CDX, tag TBDM on UPPER(TB_USER)+UPPER(MODEL_NAME)) remembers per Topobase user
// and model name the identifier of the model last generated; dbTBDM is its table class and
// makes table and index when they are missing. TBDSPLP (tag TBDSPLP on
// STR(MODEL_ID)+UPPER(FEATURECLS)) records the classes of the current model that have their
// priority row; recreateTBDSPLP() empties it by making it anew.
#pragma once

#include "platform/mvserver/my_server.h"

#include <QString>

#include <memory>

namespace marovelion {

class dbTBDM : public MyServer {
public:
    dbTBDM();
    // The width of MODEL_NAME and TB_USER, which the dialog's name edit takes.
    static constexpr int kNameWidth = 100;
    static void CreateDBF();
    // Seeks the row of a user and model name (each padded to its field, so a longer name that
    // begins with the same text is no match).
    bool seekModel(const QString& user, const QString& modelName);
    static QString fileName();
};

// Erases and makes TBDSPLP anew and opens it shared; problems go to the debug output.
std::unique_ptr<MyServer> recreateTBDSPLP();
// The key of TBDSPLP for a model and a class.
QString tbdsplpKey(qint64 modelId, const QString& featureClass);

}  // namespace marovelion
