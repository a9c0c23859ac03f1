// The simulated CAD program's application object and its documents collection.
//
// SimApplication is the root of the object model. Every call from outside goes through
// call(): it writes the answer log, applies the injected faults (busy, crash) and then lets
// the object answer. Objects answer through invoke() alone and never see faults.
#pragma once

#include "tools/acadsim/sim_answer_log.h"
#include "tools/acadsim/sim_document.h"
#include "tools/acadsim/sim_faults.h"
#include "tools/acadsim/sim_preferences.h"
#include "tools/acadsim/sim_profile_store.h"

#include <functional>
#include <memory>
#include <vector>

namespace acadsim {

struct SimConfig {
    int release = 15;  // 14 or 15
    QString acadVer;   // ACADVER; empty: the usual text of the release
    QString productName = QStringLiteral("AutoCAD Map 2000");
    int sdi = 0;          // SDI system variable (release 15)
    int measurement = 1;  // MEASUREMENT: 1 metric
    QStringList arxModules = {QStringLiteral("acadapp.arx"), QStringLiteral("acmted.arx")};
    QString defaultSupportPath =
        QStringLiteral("C:\\PROGRAMME\\ACAD2000\\support;C:\\PROGRAMME\\ACAD2000\\fonts;C:\\PROGRAMME\\ACAD2000\\help");
    QString defaultPrinterStyleSheetPath = QStringLiteral("C:\\PROGRAMME\\ACAD2000\\Plot Styles");
};

class SimDocuments : public SimApplicationPart {
public:
    using SimApplicationPart::SimApplicationPart;
    QString className() const override { return QStringLiteral("Documents"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;
};

class SimApplication : public SimObject {
public:
    SimApplication(SimConfig config, ProfileStore* profiles, AnswerLog* log, DrawingStorage storage,
                   std::function<double()> clock);
    ~SimApplication() override;
    QString className() const override { return QStringLiteral("Application"); }
    SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) override;

    // The front door for calls from outside (see the file comment). `crash` is called
    // instead of answering when a crash is injected for this member.
    SimAnswer call(SimObject* object, const QString& member, CallKind kind, const QVariantList& args);
    // A release-14 execute transaction.
    SimAnswer ddeExecute(const QString& topic, const QString& text);
    void setCrashHandler(std::function<void()> crash) { crash_ = std::move(crash); }
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
    // Called whenever the caption, the documents or the active document change.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    const SimConfig& config() const { return config_; }
    bool isRelease14() const { return config_.release == 14; }
    QString acadVer() const;
    QString caption() const;
    bool visible() const { return visible_; }
    bool quitRequested() const { return quitRequested_; }
    QStringList arxModules() const { return arx_; }

    SimFaults& faults() { return faults_; }
    AnswerLog& log() { return *log_; }
    ProfileStore& profileStore() { return *profiles_; }
    const DrawingStorage& storage() const { return storage_; }

    // Documents, the active one first known by index.
    int documentCount() const { return int(documents_.size()); }
    SimDocument* document(int index) const;
    SimDocument* activeDocument() const { return active_; }
    SimDocument* addDocument(const QString& name, const QString& fullName);
    void activate(SimDocument* document);
    QString nextDrawingName();
    SimObject* documentsObject() { return &documentsObject_; }

    // The profile in use and its settings.
    QString activeProfile() const { return activeProfile_; }
    bool setActiveProfile(const QString& profile);
    QString profileValue(const QString& name) const;
    void setProfileValue(const QString& name, const QString& value);

    // Recorded for the window: the command and LISP texts received, in order.
    const QStringList& receivedCommands() const { return received_; }
    void noteCommand(const QString& text);
    void notifyChanged();

private:
    SimConfig config_;
    ProfileStore* profiles_;
    AnswerLog* log_;
    DrawingStorage storage_;
    std::function<double()> clock_;
    std::function<void()> crash_;
    std::function<void()> quit_;
    std::function<void()> changed_;
    SimFaults faults_;
    std::vector<std::unique_ptr<SimDocument>> documents_;
    SimDocument* active_ = nullptr;
    SimDocuments documentsObject_;
    SimPreferences preferences_;
    QStringList arx_;
    QStringList received_;
    QString activeProfile_;
    bool visible_ = false;
    bool quitRequested_ = false;
    int drawingCounter_ = 0;
};

QString kindName(CallKind kind);

}  // namespace acadsim
