// The export of the active drawing to Topobase: wdlgTBExport_Gen is the layout (179 x 97
// dialog units, caption "Korvalin - Topobase - Export"), wdlgTBExport the behaviour.
//
// Building attaches AutoCAD and shows the drawing's name and its number of model-space
// entities. Start (PBStart) runs the whole export once: it logs in to the Topobase store named
// by the settings "TB-NAME" and "TB-Dienst" with the password given at construction, creates
// the topic "TB_Korvalin" and the text classes, copies polylines, block references and texts
// into feature classes (tb_feature_writer.h) and writes KV2TB.LOG in the current directory. Fertig (PBCancel) ends
// the dialog. The password lives only as long as the dialog and is written nowhere.
//
// The run's boxes and its calls to the CAD program and the designation server let other calls
// in, and a client may close the project window meanwhile: the dialog made for the project
// window (makeWdlgTBExport) is its own and follows that window (followOwner), so the run's
// control, writer and log stay whole until the run has looked the window up again and stopped.
#pragma once

#include "lib/my_dialog_window.h"
#include "platform/com/automation_client.h"
#include "topobase/tb_feature_writer.h"
#include "topobase/topobasex1.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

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

    // The window the dialog belongs to (the project window), followed through a guarded
    // pointer: when it goes, the dialog closes, at once or, during a run, after the run's step
    // at hand, which then ends the run as if the CAD program had stopped, without a box.
    void followOwner(QWidget* owner);

private:
    // The followed window is gone: the run is dropped and the dialog closes; true then.
    bool stopForOwner(qint64 entity, qint64 count);
    void log(const QString& text);
    // After the CAD program stopped answering, or the store refused a feature or a statement, at
    // entity `entity` of `count`: drops what the run wrote, tells the user why and ends the run.
    void abandonRun(qint64 entity, qint64 count);
    void finishRun();
    // Commits what the run wrote; a commit the store refuses drops it, is told and ends the run
    // (false then).
    bool commitOrTell();

    // The run's steps; each answers false once it has ended the run, or the dialog is gone.
    // The store's login through the dialog's control.
    bool openStore(const QString& user, const QString& service);
    // The active drawing and its model space in the CAD program.
    bool attachModelSpace(platform::com::AutomationClient& doc, platform::com::AutomationClient& ms);
    // The text feature classes of the topic, committed.
    bool createTextClasses();
    // The user is asked to build the label classes in another program, then their tables get
    // their key attribute, committed.
    bool haveTheLabelClassesMade(qint64 count);
    // Every entity of the model space that carries the add-on's data, as a feature.
    bool exportEntities(const platform::com::AutomationClient& ms, qint64 count);

    QString password_;
    Topobasex1 control_;
    std::unique_ptr<MV_LogFile> log_;
    // The run's writer, from the store's second login to the run's end.
    std::unique_ptr<DrawingFeatureWriter> writer_;
    QString topic_;
    int lines_ = 0;
    int blocks_ = 0;
    QPointer<QWidget> owner_;
    bool followsOwner_ = false;
    bool running_ = false;
};

}  // namespace marovelion
