// A drawing of the simulated CAD program, with its viewport and model space.
#pragma once

#include "tools/acadsim/sim_object.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace acadsim {

class SimApplication;

// Drawing files: existence and writing by the Windows path the client names.
struct DrawingStorage {
    std::function<bool(const QString& path)> exists;
    // Writes a drawing file; false when it cannot be written.
    std::function<bool(const QString& path)> write;
};

class SimEntity : public SimObject {
public:
    SimEntity(QString objectName, QString handle, QVariantList data)
        : objectName_(std::move(objectName)), handle_(std::move(handle)), data_(std::move(data)) {}
    QString className() const override { return QStringLiteral("Entity"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;

private:
    QString objectName_;
    QString handle_;
    QString layer_ = QStringLiteral("0");
    QVariantList data_;
};

class SimModelSpace : public SimObject {
public:
    QString className() const override { return QStringLiteral("ModelSpace"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;
    int count() const { return int(entities_.size()); }
    // Entities made elsewhere (an entity listing, sim_entity_listing.h) and their handles.
    void append(std::unique_ptr<SimEntity> entity) { entities_.push_back(std::move(entity)); }
    QString nextHandle() { return QString::number(nextHandle_++, 16).toUpper(); }

private:
    SimAnswer add(const QString& objectName, const QVariantList& args);
    std::vector<std::unique_ptr<SimEntity>> entities_;
    int nextHandle_ = 0x2F;
};

class SimViewport : public SimObject {
public:
    QString className() const override { return QStringLiteral("Viewport"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;
    int zoomExtentsCount() const { return zooms_; }

private:
    int zooms_ = 0;
};

class SimDocument : public SimObject {
public:
    SimDocument(SimApplication* app, QString name, QString fullName);
    QString className() const override { return QStringLiteral("Document"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;

    // The file name ("Drawing1.dwg" for a drawing never saved) and the full path ("" then).
    const QString& name() const { return name_; }
    const QString& fullName() const { return fullName_; }
    const QString& templateName() const { return template_; }
    const QStringList& commands() const { return commands_; }
    SimViewport& viewport() { return viewport_; }
    SimModelSpace& modelSpace() { return modelSpace_; }

    // Begins a new drawing in this document window (the single-document form).
    void renew(const QString& templateName);

private:
    SimAnswer sendCommand(const QString& text);
    SimAnswer saveAs(const QString& path);
    SimAnswer open(const QString& path);

    SimApplication* app_;
    QString name_;
    QString fullName_;
    QString template_;
    QStringList commands_;
    QMap<QString, QVariant> variables_;  // set with SetVariable, upper-case names
    SimViewport viewport_;
    SimModelSpace modelSpace_;
};

// The file name part of a Windows path ("C:\P\PLAN.DWG" -> "PLAN.DWG").
QString fileNameOf(const QString& path);

}  // namespace acadsim
