// The simulator's object model on the automation layer.
//
// Every SimObject handed out gets one automation object (created on first need, kept while
// the bridge lives) that passes each call to SimApplication::call(); values are turned from
// and into automation variants, object references both ways.
#pragma once

#include "platform/com/automation_object.h"
#include "tools/acadsim/sim_application.h"

#include <QHash>

#include <memory>

namespace acadsim {

class ComBridge {
public:
    explicit ComBridge(SimApplication* app);
    ~ComBridge();

    // The automation object of a model object.
    platform::com::AutomationObject* objectFor(SimObject* object);
    platform::com::AutomationObject* applicationObject() { return objectFor(app_); }

    QVariant toModel(const platform::com::Variant& value) const;
    platform::com::Variant toAutomation(const QVariant& value);

private:
    SimApplication* app_;
    QHash<SimObject*, platform::com::AutomationObject*> objects_;
    QHash<const platform::com::AutomationObject*, SimObject*> models_;
    std::vector<std::unique_ptr<platform::com::AutomationObject>> owned_;
};

}  // namespace acadsim
