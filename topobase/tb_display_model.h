// The local tables of the display-model generation, in the work directory the caller names (the
// program's WorkDir(), a Windows path with a trailing "\").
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
    explicit dbTBDM(const QString& workDirectory);
    // The width of MODEL_NAME and TB_USER, which the dialog's name edit takes.
    static constexpr int kNameWidth = 100;
    static void CreateDBF(const QString& workDirectory);
    // Seeks the row of a user and model name (each padded to its field, so a longer name that
    // begins with the same text is no match).
    bool seekModel(const QString& user, const QString& modelName);
    static QString fileName(const QString& workDirectory);
};

// Erases and makes TBDSPLP anew and opens it shared; problems go to the debug output. A table
// another work area holds (another workstation's dialog, in this process or another) is not erased: it is
// opened as it is.
std::unique_ptr<MyServer> recreateTBDSPLP(const QString& workDirectory);
// The key of TBDSPLP for a model and a class.
QString tbdsplpKey(qint64 modelId, const QString& featureClass);

}  // namespace marovelion
