/*
 * Loads font files into Qt's font database and turns PostScript names into QFont values.
 * registerFonts must run before fontResolves can find a face the system lacks, whereas
 * fontForPostScriptName only describes a font and checks nothing.
 */
#include "fonts.hpp"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <cstdio>

namespace vessik::app {
namespace {

struct FaceName {
  QString family;
  QString style;
  QFont::Weight weight;
  bool italic;
};

// PostScript name → family and style, for the fonts the application carries.
const QHash<QString, FaceName>& knownFaces() {
  // Each key is a name from fontFileNames without its .ttf ending. A face listed only there would
  // be registered, but its PostScript name would be treated as a family name here.
  static const QHash<QString, FaceName> faces = {
      {"InstrumentSerif-Regular", {"Instrument Serif", "Regular", QFont::Normal, false}},
      {"InstrumentSerif-Italic", {"Instrument Serif", "Italic", QFont::Normal, true}},
      {"JetBrainsMono-Regular", {"JetBrains Mono", "Regular", QFont::Normal, false}},
      {"JetBrainsMono-SemiBold", {"JetBrains Mono", "SemiBold", QFont::DemiBold, false}},
      {"JetBrainsMono-ExtraBold", {"JetBrains Mono", "ExtraBold", QFont::ExtraBold, false}},
  };
  return faces;
}

void writeLog(const std::function<void(const QString&)>& log, const QString& line) {
  if (log) {
    log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  }
}

}  // namespace

const QStringList& fontFileNames() {
  static const QStringList names = {"InstrumentSerif-Regular.ttf", "InstrumentSerif-Italic.ttf",
                                    "JetBrainsMono-Regular.ttf", "JetBrainsMono-SemiBold.ttf",
                                    "JetBrainsMono-ExtraBold.ttf"};
  return names;
}

void registerFonts(const QString& resourcesRoot, const std::function<void(const QString&)>& log) {
  for (const QString& file : fontFileNames()) {
    QString path;
    // Without this test an empty root would search /Fonts at the top of the file system.
    if (!resourcesRoot.isEmpty()) {
      const QString inFonts = resourcesRoot + "/Fonts/" + file;
      const QString atRoot = resourcesRoot + "/" + file;
      if (QFileInfo(inFonts).isFile()) {
        path = inFonts;
      } else if (QFileInfo(atRoot).isFile()) {
        path = atRoot;
      }
    }
    if (path.isEmpty()) {
      writeLog(log, "VessikFonts: missing font file " + file);
      continue;
    }
    // Qt returns −1 for a file it cannot load. The loop goes on, so one bad file does not hold
    // back the others.
    if (QFontDatabase::addApplicationFont(path) < 0) {
      writeLog(log, "VessikFonts: could not register " + file +
                        ": the font database did not accept the file as a font");
    }
  }
}

QFont fontForPostScriptName(const QString& postScriptName) {
  const auto it = knownFaces().find(postScriptName);
  if (it == knownFaces().end()) {
    QFont font(postScriptName);
    return font;
  }
  QFont font(it->family);
  // The style name selects the exact face; weight and italic describe it as well for font
  // matching.
  font.setStyleName(it->style);
  font.setWeight(it->weight);
  font.setItalic(it->italic);
  return font;
}

bool fontResolves(const QString& postScriptName) {
  const auto it = knownFaces().find(postScriptName);
  // False for a name outside the table, even if the system has such a font.
  if (it == knownFaces().end()) return false;
  if (!QFontDatabase::families().contains(it->family)) return false;
  return QFontDatabase::styles(it->family).contains(it->style);
}

}  // namespace vessik::app
