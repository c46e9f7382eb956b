#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

namespace vessik::app {

// The application's five font files, in registration order.
const QStringList& fontFileNames();

// Registers each font file for this process: first "<root>/Fonts/<file>", else "<root>/<file>".
// A missing file logs "VessikFonts: missing font file <file>"; a refused one logs
// "VessikFonts: could not register <file>: <reason>". Never fails; logging goes to `log`
// (stderr when empty). An empty root finds nothing.
void registerFonts(const QString& resourcesRoot,
                   const std::function<void(const QString&)>& log = {});

// The font for a PostScript name ("JetBrainsMono-SemiBold" → family "JetBrains Mono", style
// "SemiBold"). Unknown names give a font with that family name, which falls back when drawn.
QFont fontForPostScriptName(const QString& postScriptName);

// Whether a PostScript name resolves to a font the process can draw with.
bool fontResolves(const QString& postScriptName);

}  // namespace vessik::app
