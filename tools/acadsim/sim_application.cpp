#include "tools/acadsim/sim_application.h"

namespace acadsim {

QString kindName(CallKind kind) {
    switch (kind) {
    case CallKind::Method: return QStringLiteral("method");
    case CallKind::PropertyGet: return QStringLiteral("get");
    case CallKind::PropertyPut: return QStringLiteral("put");
    }
    return {};
}

static QString argText(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("<missing>");
    if (SimObject* o = objectOf(v)) return QLatin1Char('<') + o->className() + QLatin1Char('>');
    if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList)
        return QLatin1Char('{') + v.toStringList().join(QLatin1Char(',')) + QLatin1Char('}');
    return v.toString();
}

SimAnswer SimDocuments::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    QString text;
    if (isMember(member, "Count") && kind == CallKind::PropertyGet) return SimAnswer::value_(app_->documentCount());
    if (isMember(member, "Item") && kind != CallKind::PropertyPut) {
        if (args.isEmpty() || !args[0].isValid()) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        const QVariant& key = args[0];
        if (key.metaType().id() == QMetaType::QString) {
            for (int i = 0; i < app_->documentCount(); ++i)
                if (app_->document(i)->name().compare(key.toString(), Qt::CaseInsensitive) == 0)
                    return SimAnswer::value_(objectValue(app_->document(i)));
            return SimAnswer::error(QStringLiteral("Zeichnung %1 nicht gefunden").arg(key.toString()));
        }
        SimDocument* d = app_->document(key.toInt());
        if (!d) return SimAnswer::error(QStringLiteral("Index außerhalb des gültigen Bereichs"));
        return SimAnswer::value_(objectValue(d));
    }
    if (kind != CallKind::Method) return unknownMember(*this, member);
    if (isMember(member, "Add")) {
        textArg(args, 0, &text);
        SimDocument* d = app_->addDocument(app_->nextDrawingName(), QString());
        d->renew(text);
        app_->activate(d);
        return SimAnswer::value_(objectValue(d));
    }
    if (isMember(member, "Open")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        if (!app_->storage().exists || !app_->storage().exists(text))
            return SimAnswer::error(QStringLiteral("Datei nicht gefunden: %1").arg(text));
        SimDocument* d = app_->addDocument(fileNameOf(text), text);
        app_->activate(d);
        return SimAnswer::value_(objectValue(d));
    }
    return unknownMember(*this, member);
}

SimApplication::SimApplication(SimConfig config, ProfileStore* profiles, AnswerLog* log, DrawingStorage storage,
                               std::function<double()> clock)
    : config_(std::move(config)),
      profiles_(profiles),
      log_(log),
      storage_(std::move(storage)),
      clock_(std::move(clock)),
      documentsObject_(this),
      preferences_(this),
      arx_(config_.arxModules) {
    // The program starts with the profile named in the store, as the real one does with the
    // default value of its profiles key; with none known it makes its unnamed profile.
    QString start = profiles_->startProfile();
    if (start.isEmpty() || !profiles_->exists(start)) start = profiles_->profiles().value(0);
    if (start.isEmpty()) {
        start = QStringLiteral("<<Unnamed Profile>>");
        profiles_->create(start);
    }
    activeProfile_ = start;
    if (profiles_->value(start, QStringLiteral("ACAD")).isEmpty())
        profiles_->setValue(start, QStringLiteral("ACAD"), config_.defaultSupportPath);
    if (!isRelease14() && profiles_->value(start, QStringLiteral("PrinterStyleSheetDir")).isEmpty())
        profiles_->setValue(start, QStringLiteral("PrinterStyleSheetDir"), config_.defaultPrinterStyleSheetPath);
    activate(addDocument(nextDrawingName(), QString()));
}

SimApplication::~SimApplication() = default;

QString SimApplication::acadVer() const {
    if (!config_.acadVer.isEmpty()) return config_.acadVer;
    return isRelease14() ? QStringLiteral("14.01") : QStringLiteral("15.0s (LMS Tech)");
}

QString SimApplication::caption() const {
    QString c = config_.productName;
    if (active_) c += QStringLiteral(" - [") + active_->name() + QLatin1Char(']');
    return c;
}

SimDocument* SimApplication::document(int index) const {
    if (index < 0 || index >= documentCount()) return nullptr;
    return documents_[size_t(index)].get();
}

SimDocument* SimApplication::addDocument(const QString& name, const QString& fullName) {
    documents_.push_back(std::make_unique<SimDocument>(this, name, fullName));
    notifyChanged();
    return documents_.back().get();
}

void SimApplication::activate(SimDocument* document) {
    active_ = document;
    notifyChanged();
}

QString SimApplication::nextDrawingName() { return QStringLiteral("Drawing%1.dwg").arg(++drawingCounter_); }

bool SimApplication::setActiveProfile(const QString& profile) {
    if (!profiles_->exists(profile)) return false;
    activeProfile_ = profile;
    // The program remembers the profile it ran with last for its next start.
    profiles_->setStartProfile(profile);
    notifyChanged();
    return true;
}

QString SimApplication::profileValue(const QString& name) const { return profiles_->value(activeProfile_, name); }

void SimApplication::setProfileValue(const QString& name, const QString& value) {
    profiles_->setValue(activeProfile_, name, value);
}

void SimApplication::noteCommand(const QString& text) {
    received_ << text;
    notifyChanged();
}

void SimApplication::notifyChanged() {
    if (changed_) changed_();
}

SimAnswer SimApplication::invoke(const QString& member, CallKind kind, const QVariantList& args) {
    const bool get = kind == CallKind::PropertyGet;
    QString text;
    if (isMember(member, "ActiveDocument")) {
        if (get) {
            if (!active_) return SimAnswer::error(QStringLiteral("Keine aktive Zeichnung"));
            return SimAnswer::value_(objectValue(active_));
        }
        if (kind == CallKind::PropertyPut && !args.isEmpty()) {
            SimObject* o = objectOf(args.last());
            for (auto& d : documents_) {
                if (d.get() == o) {
                    activate(d.get());
                    return SimAnswer::none();
                }
            }
            return SimAnswer::error(QStringLiteral("Kein Dokument"));
        }
    }
    if (isMember(member, "Documents") && get && !isRelease14())
        return SimAnswer::value_(objectValue(&documentsObject_));
    if (isMember(member, "Preferences") && get) return SimAnswer::value_(objectValue(&preferences_));
    if (isMember(member, "Caption") && get) return SimAnswer::value_(caption());
    if (isMember(member, "Name") && get) return SimAnswer::value_(QStringLiteral("AutoCAD"));
    if (isMember(member, "Version") && get) return SimAnswer::value_(acadVer());
    if (isMember(member, "Visible")) {
        if (get) return SimAnswer::value_(visible_);
        if (kind == CallKind::PropertyPut && !args.isEmpty()) {
            const QVariant& v = args.last();
            visible_ = v.metaType().id() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
            notifyChanged();
            return SimAnswer::none();
        }
    }
    if (kind != CallKind::Method) return unknownMember(*this, member);
    if (isMember(member, "Quit")) {
        quitRequested_ = true;
        log_->write({QStringLiteral("QUIT")});
        if (quit_) quit_();
        return SimAnswer::none();
    }
    if (isMember(member, "LoadArx")) {
        if (!textArg(args, 0, &text) || text.isEmpty()) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        if (!arx_.contains(text, Qt::CaseInsensitive)) arx_ << text;
        notifyChanged();
        return SimAnswer::none();
    }
    if (isMember(member, "UnloadArx")) {
        if (!textArg(args, 0, &text)) return SimAnswer::error(QStringLiteral("Argument fehlt"));
        for (qsizetype i = 0; i < arx_.size(); ++i) {
            if (arx_[i].compare(text, Qt::CaseInsensitive) == 0) {
                arx_.removeAt(i);
                notifyChanged();
                return SimAnswer::none();
            }
        }
        return SimAnswer::error(QStringLiteral("Modul %1 ist nicht geladen").arg(text));
    }
    if (isMember(member, "ListArx")) return SimAnswer::value_(QVariant(QVariantList(arx_.begin(), arx_.end())));
    return unknownMember(*this, member);
}

SimAnswer SimApplication::call(SimObject* object, const QString& member, CallKind kind, const QVariantList& args) {
    QStringList line{QStringLiteral("CALL"), object->className() + QLatin1Char('.') + member, kindName(kind)};
    for (const QVariant& a : args) line << argText(a);
    log_->write(line);
    if (faults_.crashesOn(member)) {
        log_->write({QStringLiteral("CRASH"), member});
        if (crash_) crash_();
        return SimAnswer::error(QStringLiteral("Absturz"));
    }
    SimAnswer answer;
    if (faults_.busy(clock_()))
        answer = SimAnswer::error(QStringLiteral("Aufruf wurde vom Aufgerufenen abgelehnt."),
                                  QStringLiteral("OLE Automation Client"));
    else if (faults_.failsOn(member, kindName(kind)))
        answer = SimAnswer::error(QStringLiteral("%1 ist fehlgeschlagen").arg(member));
    else
        answer = object->invoke(member, kind, args);
    if (!answer.ok)
        log_->write({QStringLiteral("ERROR"), object->className() + QLatin1Char('.') + member, answer.description});
    return answer;
}

SimAnswer SimApplication::ddeExecute(const QString& topic, const QString& text) {
    log_->write({QStringLiteral("DDE"), topic, text});
    if (faults_.crashesOn(QStringLiteral("DDE")) && crash_) crash_();
    if (topic.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) != 0)
        return SimAnswer::error(QStringLiteral("Unbekanntes Thema %1").arg(topic));
    if (faults_.busy(clock_())) return SimAnswer::error(QStringLiteral("Transaktion abgelehnt"), QStringLiteral("DDE"));
    noteCommand(text);
    if (faults_.takeRefusal(text)) return SimAnswer::error(QStringLiteral("Befehl abgelehnt"), QStringLiteral("DDE"));
    return SimAnswer::none();
}

}  // namespace acadsim
