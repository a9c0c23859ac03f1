// Where the simulated CAD program keeps its user profiles.
//
// The CAD program keeps one registry key per profile under the user's hive; the key's
// default value names the profile it starts with, and each profile keeps its own settings
// (support path, printer style sheet path). The simulator's object model reads and writes
// them through this interface, so that model tests use the memory store and the program
// uses the registry (RegistryProfileStore).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace acadsim {

class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    // Profile names in the order the store lists them.
    virtual QStringList profiles() const = 0;
    virtual bool exists(const QString& profile) const;
    // Creates an empty profile; false when it could not be written.
    virtual bool create(const QString& profile) = 0;
    // The profile the program starts with (empty: none named).
    virtual QString startProfile() const = 0;
    virtual void setStartProfile(const QString& profile) = 0;
    // A setting of a profile ("ACAD" is the support path, "PrinterStyleSheetDir").
    virtual QString value(const QString& profile, const QString& name) const = 0;
    virtual void setValue(const QString& profile, const QString& name, const QString& value) = 0;
};

// Profile names compare without regard to case, as registry key names do.
class MemoryProfileStore : public ProfileStore {
public:
    QStringList profiles() const override;
    bool create(const QString& profile) override;
    QString startProfile() const override { return start_; }
    void setStartProfile(const QString& profile) override { start_ = profile; }
    QString value(const QString& profile, const QString& name) const override;
    void setValue(const QString& profile, const QString& name, const QString& value) override;

private:
    QStringList names_;
    QMap<QString, QString> values_;  // key: upper(profile) + "\n" + upper(name)
    QString start_;
};

}  // namespace acadsim
