// The writer of a display model's rows, as the display-model dialog's generation calls it.
//
// write() writes one definition row into TB_DISPLAY_MODEL_DEFINITION and, the first time a
// feature class occurs in the model, that class's row in TB_DISPLAY_MODEL_PRIORITY, which the
// table TBDSPLP of the work directory given to the writer remembers (made anew with the
// writer); the generation finds TBDM there too. The rows carry the prototype drawing and the
// current code number as the value of schluesselnummer; every step is traced in KV2TBDM.LOG.
// Identifiers come from the store (TopobaseSession::NewId), which other installations may fill
// too. The first step that fails (no identifier, a statement the store refuses, a row TBDSPLP
// cannot hold) ends the writing: writing() stays false from then on, so that the run ends, and
// failure() keeps the German reason, which KV2TBDM.LOG also has.
#pragma once

#include "topobase/tb_session.h"

#include <QString>

#include <memory>

class MV_LogFile;
class MyServer;

namespace marovelion {

// The values one definition row is written from; the generation changes some from one row
// to the next and keeps the rest.
struct DisplayModelDefinition {
    QString featureClass;
    QString element;
    int color = 0;
    double size = 0;
    QString hatchName;
    double hatchSpace = 0;
    QString hatchLinetype;
    int hatchColor = 0;
    QString block;
    QString layer;
    void clearHatch();
};

class DisplayModelWriter {
public:
    // `session` is the open store of the dialog (its Topobase control); it outlives the writer.
    // `workDirectory` holds TBDSPLP and TBDM (a Windows path with a trailing "\").
    DisplayModelWriter(TopobaseSession& session, QString workDirectory, QString prototypeDrawing);
    ~DisplayModelWriter();
    DisplayModelWriter(const DisplayModelWriter&) = delete;
    DisplayModelWriter& operator=(const DisplayModelWriter&) = delete;

    void write(qint64 modelId, const DisplayModelDefinition& definition);
    bool writing() const { return writing_; }
    // Why the writing ended; empty while it goes on.
    const QString& failure() const { return failure_; }
    // The code number written as the value of schluesselnummer.
    void setCurrentCode(const QString& code) { code_ = code; }
    const QString& prototypeDrawing() const { return prototype_; }
    const QString& workDirectory() const { return workDirectory_; }
    // Closes TBDSPLP (the dialog's end).
    void closeTable();

private:
    // Ends the writing: `line` goes to the log, `reason` to the user.
    void stop(MV_LogFile& log, const QString& line, const QString& reason);
    TopobaseSession& control_;
    QString workDirectory_;
    QString prototype_;
    QString code_;
    std::unique_ptr<MyServer> tbdsplp_;
    bool writing_ = true;
    QString failure_;
};

}  // namespace marovelion
