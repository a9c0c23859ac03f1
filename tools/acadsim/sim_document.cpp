#include "tools/acadsim/sim_document.h"

#include "tools/acadsim/sim_application.h"

#include <QRegularExpression>

namespace acadsim {

QString fileNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

SimAnswer SimEntity::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    if (isMember(member, "ObjectName") && kind == CallKind::PropertyGet) return SimAnswer::value_(objectName_);
    if (isMember(member, "Handle") && kind == CallKind::PropertyGet) return SimAnswer::value_(handle_);
    if (isMember(member, "Layer")) {
        if (kind == CallKind::PropertyGet) return SimAnswer::value_(layer_);
        if (kind == CallKind::PropertyPut && !args.isEmpty()) {
            layer_ = args.last().toString();
            return SimAnswer::none();
        }
    }
    if (isMember(member, "Coordinates") && kind == CallKind::PropertyGet) return SimAnswer::value_(data_);
    return unknownMember(*this, member);
}

SimAnswer SimModelSpace::add(const QString& objectName, const QVariantList& args) {
    if (args.isEmpty()) return SimAnswer::error(QStringLiteral("Argument fehlt"));
    entities_.push_back(std::make_unique<SimEntity>(objectName, QString::number(nextHandle_++, 16).toUpper(), args));
    return SimAnswer::value_(objectValue(entities_.back().get()));
}

SimAnswer SimModelSpace::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    if (isMember(member, "Count") && kind == CallKind::PropertyGet) return SimAnswer::value_(count());
    if (isMember(member, "Item") && kind != CallKind::PropertyPut) {
        const int i = args.value(0).toInt();
        if (args.isEmpty() || i < 0 || i >= count())
            return SimAnswer::error(QStringLiteral("Index außerhalb des gültigen Bereichs"));
        return SimAnswer::value_(objectValue(entities_[size_t(i)].get()));
    }
    if (kind == CallKind::Method) {
        if (isMember(member, "AddPoint")) return add(QStringLiteral("AcDbPoint"), args);
        if (isMember(member, "AddLine")) return add(QStringLiteral("AcDbLine"), args);
        if (isMember(member, "AddText")) return add(QStringLiteral("AcDbText"), args);
        if (isMember(member, "AddCircle")) return add(QStringLiteral("AcDbCircle"), args);
    }
    return unknownMember(*this, member);
}

SimAnswer SimViewport::invoke(const QString& member, CallKind kind, const QVariantList&) {
    if (isMember(member, "ZoomExtents") && kind == CallKind::Method) {
        ++zooms_;
        return SimAnswer::none();
    }
    return unknownMember(*this, member);
}

SimDocument::SimDocument(SimApplication* app, QString name, QString fullName)
    : app_(app), name_(std::move(name)), fullName_(std::move(fullName)) {}

void SimDocument::renew(const QString& templateName) {
    name_ = app_->nextDrawingName();
    fullName_.clear();
    template_ = templateName;
    modelSpace_ = SimModelSpace();
    app_->notifyChanged();
}

SimAnswer SimDocument::sendCommand(const QString& text) {
    app_->noteCommand(text);
    app_->log().write({QStringLiteral("COMMAND"), text});
    if (app_->faults().takeRefusal(text)) return SimAnswer::error(QStringLiteral("Befehl abgelehnt"));
    commands_ << text;
    // The module loads that the add-on sends show up in the list of loaded modules.
    static const QRegularExpression arxLoad(QStringLiteral(R"re(^\(arxload "([^"\\]+)"\) $)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = arxLoad.match(text);
    if (m.hasMatch()) app_->invoke(QStringLiteral("LoadArx"), CallKind::Method, {m.captured(1)});
    return SimAnswer::none();
}

SimAnswer SimDocument::saveAs(const QString& path) {
    if (path.isEmpty()) return SimAnswer::error(QStringLiteral("Ungültiger Dateiname"));
    if (!app_->storage().write || !app_->storage().write(path))
        return SimAnswer::error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden").arg(path));
    fullName_ = path;
    name_ = fileNameOf(path);
    app_->notifyChanged();
    return SimAnswer::none();
}

SimAnswer SimDocument::open(const QString& path) {
    if (!app_->storage().exists || !app_->storage().exists(path))
        return SimAnswer::error(QStringLiteral("Datei nicht gefunden: %1").arg(path));
    fullName_ = path;
    name_ = fileNameOf(path);
    template_.clear();
    modelSpace_ = SimModelSpace();
    app_->notifyChanged();
    return SimAnswer::none();
}

SimAnswer SimDocument::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    const bool get = kind == CallKind::PropertyGet;
    QString text;
    if (isMember(member, "Name") && get) return SimAnswer::value_(name_);
    if (isMember(member, "FullName") && get) return SimAnswer::value_(fullName_);
    if (isMember(member, "Path") && get) {
        const qsizetype cut = fullName_.lastIndexOf(QLatin1Char('\\'));
        return SimAnswer::value_(cut < 0 ? QString() : fullName_.left(cut));
    }
    if (isMember(member, "ActiveViewport") && get) return SimAnswer::value_(objectValue(&viewport_));
    if (isMember(member, "ModelSpace") && get) return SimAnswer::value_(objectValue(&modelSpace_));
    if (kind != CallKind::Method) return unknownMember(*this, member);

    if (isMember(member, "GetVariable")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        const QString var = text.toUpper();
        if (variables_.contains(var)) return SimAnswer::value_(variables_.value(var));
        if (var == QLatin1String("ACADVER")) return SimAnswer::value_(app_->acadVer());
        if (var == QLatin1String("MEASUREMENT")) return SimAnswer::value_(app_->config().measurement);
        if (var == QLatin1String("SDI")) return SimAnswer::value_(app_->config().sdi);
        if (var == QLatin1String("DWGNAME")) return SimAnswer::value_(name_);
        return SimAnswer::error(QStringLiteral("Unbekannte Systemvariable %1").arg(text));
    }
    if (isMember(member, "SetVariable")) {
        if (!textArg(args, 0, &text) || args.size() < 2) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        variables_[text.toUpper()] = args[1];
        return SimAnswer::none();
    }
    if (isMember(member, "SendCommand")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        return sendCommand(text);
    }
    if (isMember(member, "New")) {
        // An omitted template leaves the choice to the program, as an empty name does.
        textArg(args, 0, &text);
        renew(text);
        return SimAnswer::value_(objectValue(this));
    }
    if (isMember(member, "SaveAs")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        return saveAs(text);
    }
    if (isMember(member, "Save")) {
        if (fullName_.isEmpty()) return SimAnswer::error(QStringLiteral("Die Zeichnung hat noch keinen Dateinamen"));
        return saveAs(fullName_);
    }
    if (isMember(member, "Open")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        return open(text);
    }
    if (isMember(member, "Activate")) {
        app_->activate(this);
        return SimAnswer::none();
    }
    return unknownMember(*this, member);
}

}  // namespace acadsim
