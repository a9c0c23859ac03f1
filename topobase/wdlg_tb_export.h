// The export of the active drawing to Topobase: wdlgTBExport_Gen is the layout (179 x 97
// dialog units, caption "Korvalin - Topobase - Export"), wdlgTBExport the behaviour.
//
// Building attaches AutoCAD and shows the drawing's name and its number of model-space
// entities. Start (PBStart) runs the whole export once: it logs in to the Topobase store named
// by the settings "TB-NAME" and "TB-Dienst" with the password given at construction, creates
// the topic "TB_Korvalin" and the text classes, copies polylines, block references and texts
// into feature classes and writes KV2TB.LOG in the current directory. Fertig (PBCancel) ends
// the dialog. The password lives only as long as the dialog and is written nowhere.
#pragma once

#include "lib/my_dialog_window.h"
#include "platform/com/automation_client.h"
#include "topobase/topobasex1.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

#include <memory>

class MV_LogFile;

namespace marovelion {

class wdlgTBExport_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgTBExport_Gen(QWidget* owner, bool modal);

protected:
    virtual void PBStart() {}
    virtual void PBCancel() {}

    QWidget* oDCTOPOBASEX1;
    QLabel* oDCFTZEICHNUNG;
    QLabel* oDCFTANZAHL;
    QLabel* oDCFTKORVALIN;
    QLabel* oDCFTKV_ANZAHL;
    QPushButton* oCCPBSTART;
    QLabel* oDCFTPRUEF;
    QLabel* oDCFTPRUEFZAHL;
    QPushButton* oCCPBCANCEL;
    QProgressBar* oDCPBELEMS;
};

class wdlgTBExport : public wdlgTBExport_Gen {
    Q_OBJECT
public:
    // `third` is accepted and not used.
    wdlgTBExport(QWidget* owner, const QString& password, const QString& third = {}, bool modal = false);
    ~wdlgTBExport() override;

    void PBStart() override;
    void PBCancel() override;
    // Shows the dialog and brings it to the front.
    void show(int showState = 1);
    void WriteToTB();

    int lineCount() const { return lines_; }
    int blockCount() const { return blocks_; }

private:
    struct Entity;
    void log(const QString& text);
    void executeSql(const kv_tb::Statement& statement, bool logStatement = true);
    // A call into the CAD program: a failed one means the program stopped answering.
    platform::Result<platform::com::Variant> cad(platform::Result<platform::com::Variant> answer);
    // After the CAD program stopped answering at entity `entity` of `count`: drops what the run
    // wrote, tells the user and ends the run.
    void abandonRun(qint64 entity, qint64 count);
    void finishRun();
    // A class the store refused (CreateFeatureClass answering `result` 2 or more): the user is
    // told once, naming the layer, and the entities of the class are left out.
    void refuseClass(const QString& cls, const QString& layer, int result);
    void exportPolyline(Entity& e);
    void exportBlock(Entity& e);
    void exportText(Entity& e);
    bool designationFound(const QString& key);
    QString designationField(const QString& field);

    QString password_;
    kv_tb::Topobasex1 control_;
    std::unique_ptr<MV_LogFile> log_;
    platform::com::AutomationClient designations_;
    QString topic_;
    int lines_ = 0;
    int blocks_ = 0;
    bool cadFailed_ = false;
    QSet<QString> refused_;  // upper-cased class names
};

}  // namespace marovelion
