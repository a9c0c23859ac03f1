// The members both application objects of the system answer alike, Marovelion's MRV2000 and
// the designation server's KVFSSERV: APPLICATION and PARENT (the object itself), NAME, FULLNAME,
// FULLNAMEDIRECTORY, DEFAULTVALUEDEFINITION ("NAME"), INTERACTIVE, VISIBLE and DEFAULTFILEPATH.
// Each object adds them from here and keeps what differs (QUIT, START, WORKINGDIRECTORY, the
// registration members) itself.
//
// DEFAULTFILEPATH starts as the program's directory; a text put into it is stored trimmed (the
// xBase Trim) and ending with "\"; anything else leaves it as it was. Both answer the path.
#pragma once

#include "platform/com/automation_object.h"

#include <QString>

#include <functional>

struct ApplicationMembers {
    QString name;                                // NAME
    std::function<QString()> fullName;           // FULLNAME
    std::function<QString()> fullNameDirectory;  // FULLNAMEDIRECTORY, DEFAULTFILEPATH's start
    std::function<bool()> interactive;           // INTERACTIVE
    std::function<void(bool)> setInteractive;    // a logical put into INTERACTIVE
    std::function<bool()> visible;               // VISIBLE
    std::function<bool(const platform::com::Variant&)> setVisible;
    QString* defaultFilePath = nullptr;  // DEFAULTFILEPATH as stored; empty until asked
};

void addApplicationMembers(platform::com::AutomationObject& object, const ApplicationMembers& members);

// DEFAULTFILEPATH's reading and its put, on the stored path.
QString defaultFilePathOf(QString& stored, const QString& programDirectory);
QString putDefaultFilePath(QString& stored, const platform::com::Variant& value);
