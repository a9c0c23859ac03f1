// The Topobase control "TOPOBASEX.Topobasex1Ctrl.1" and its wrapper Topobasex1.
//
// The control is ours: an invisible widget whose automation object answers the operations by
// name over a TopobaseStore (tb_store.h). It is announced to the control factory when the
// library is loaded and, as on Windows, can be embedded only once its library "TOPOBASEX.OCX"
// has been registered (registerTopobaseControl(), tb_control_registration.h).
//
// Topobasex1 is what the dialogs hold: it embeds the control by ProgID into a container widget
// and calls the operations with the types the callers rely on; it is the session the
// display-model generation works on (tb_session.h). A call on a control that could not be
// embedded answers 0 and does nothing.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_object.h"
#include "topobase/tb_class_creation.h"
#include "topobase/tb_control_registration.h"
#include "topobase/tb_session.h"
#include "topobase/tb_sql_text.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace marovelion {

class Topobasex1 : public TopobaseSession {
public:
    // Embeds the control into `container`; false when the ProgID cannot be embedded.
    bool CreateEmbedding(QWidget* container);
    bool IsEmbedded() const { return !control_.isNull(); }
    void Hide();

    void OpenWithoutDialog(const QString& user, const QString& password, const QString& service);
    int IsOpen();
    int ExecuteSql(const QString& statement) override;
    // The statement with its values bound by the store (texts, whole numbers, numbers, NULL).
    int ExecuteSql(const Statement& statement) override;
    int TableExists(const QString& table);
    // CreateTopic where the control lacks CreateTopicWithoutDialog.
    int CreateTopicWithoutDialog(const QString& topic);
    int CreateTopic(const QString& topic);
    ClassCreation CreateFeatureClass(const QString& className, const QString& topic, int tableType, int reserved);
    int CreateFeatureClassAttribute(const QString& className, const QString& attribute, int dataType, int length,
                                    int precision, int optional);
    qint64 InsertPointFeature(const QString& className, double y, double x, double z, double orientation);
    int NewPolyline();
    int AddPointToPolyline(int handle, double y, double x, double z, double bulge);
    qint64 InsertLineFeature(const QString& className, int handle);
    int InsertAutoLabels(const QString& parentClass, qint64 fid);
    // Our own: a free id of the table's key "id", 0 when there is none (TopobaseStore::newId).
    qint64 NewId(const QString& table) override;
    // Our own: while 1, "commit" statements commit nothing (see TopobaseStore::holdCommits).
    void HoldCommits(int hold) override;
    void Close();
    // The German text of the control's last failure.
    QString LastError() override;

private:
    platform::com::Variant call(const QString& member, const platform::com::VariantList& args);
    QPointer<platform::com::AutomationObject> control_;
    QPointer<QWidget> widget_;
};

}  // namespace marovelion
