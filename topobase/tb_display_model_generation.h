// The generation of a display model into the Topobase store, as the display-model dialog
// (wdlg_tb_da.h) runs it once its control holds the store open; no window takes part.
//
// generateDisplayModel() writes the model `request` names from every record of the catalogue
// table (walked from its top) into the store of `session`, through `writer`: TB_DISPLAY_MODEL
// with its identifier from the store, its definitions and priorities. The model that TBDM
// remembers for this user and name is replaced: its rows are deleted by its identifier, only
// while its row in the store still carries the name TBDM has for it. The whole model is one
// transaction of the store, and every statement's result is looked at: the first one that fails
// (or an identifier the store cannot give, or a row TBDSPLP refuses) rolls the whole run back,
// so that the store holds the old model and nothing of the new one, and TBDM is left as it was.
// TBDM names the new model, with its name as typed now, once the store holds it. TBDM is locked
// from the look-up of the old model to the row of the new one, so that two workstations
// generating one user's model of one name at once leave one row; a TBDM that cannot be opened
// or stays locked elsewhere, or a catalogue table that is not open, refuses the run before the
// store changes.
//
// The outcome says whether the store now holds the model and, where the user must hear of it,
// why not in German: a value the store's columns or TBDM's row cannot hold (refused before the
// store changes), the store's reason for the failed step (also in KV2TBDM.LOG, with the
// statement), or TBDM could not take the new model though the store holds it (also in
// KV2TBDM.LOG). TBDM lies in the writer's work directory. The caller closes the session (its
// control) afterwards.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class MyServer;

namespace marovelion {

class DisplayModelWriter;
class TopobaseSession;

struct DisplayModelRequest {
    QString name;
    QString description;
    double scale = 0;  // whole; none when not above 0
    bool neutral = true;
    bool boundaries = true;
    bool blackWhite = true;
    bool colour = false;
    QString user;  // the store's user TBDM remembers the model for
};

struct DisplayModelOutcome {
    qint64 modelId = 0;  // the model the store now holds; 0 when it holds none of this run
    QString message;     // for the user's box; empty when there is nothing to tell
};

// Told before each catalogue record with the records begun and their count.
using DisplayModelProgress = std::function<void(std::uint32_t done, std::uint32_t count)>;

DisplayModelOutcome generateDisplayModel(TopobaseSession& session, DisplayModelWriter& writer, MyServer& catalogue,
                                         const DisplayModelRequest& request, const DisplayModelProgress& progress = {});

}  // namespace marovelion
