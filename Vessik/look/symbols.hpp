#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace vessik::app {

// The project's own symbol table: outlines drawn with QPainter for every symbol name the
// interface uses, sized and weighted like a symbol font.

// The names the table knows, sorted.
QStringList symbolNames();
bool symbolKnown(const QString& name);

// The square a symbol takes at a point size (its glyph box).
double symbolBoxSide(double pointSize);

// Draws `name` centred in `box` at `pointSize` with the given weight and colour. An unknown name
// draws nothing and logs "Vessik: unknown symbol <name>" once per name; returns whether it drew.
bool drawSymbol(QPainter& painter, const QString& name, const QRectF& box, double pointSize,
                QFont::Weight weight, const QColor& color);

}  // namespace vessik::app
