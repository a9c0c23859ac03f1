// A brush that can live in the named global store (class "BRUSH").
#pragma once

#include "lib/global_store.h"

#include <QBrush>

class Brush : public GlobalObject {
public:
    Brush() = default;
    explicit Brush(const QBrush& brush) : brush_(brush) {}
    explicit Brush(const QColor& colour) : brush_(colour) {}

    QString ClassName() const override { return QStringLiteral("BRUSH"); }
    void Destroy() override { brush_ = QBrush(); }
    const QBrush& Handle() const { return brush_; }

private:
    QBrush brush_;
};

// The brush stored under a key, or an empty brush when there is none.
QBrush GlobalBrush(const QString& key);
