#pragma once
// A card's centred text fitted to its width by shrinking, as the share and meet cards set their
// titles and sentences.

#include <QFont>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

namespace vessik::app {

struct FittedLines {
  std::vector<QString> lines;  // trimmed, in order
  QFont font;
  double lineHeight = 0;
  double height() const { return lineHeight * static_cast<double>(lines.size()); }
};

/// text broken into lines of at most width, at the largest pixel size from full down to floor,
/// one pixel at a time, at which no word is cut and there are at most maxLines lines (any number
/// when 0). At floor words may break anywhere, and lines past maxLines are dropped, the last kept
/// one ending in an ellipsis. fontAt gives the font at a pixel size.
FittedLines fitLines(const QString& text, double width, double full, double floor,
                     std::size_t maxLines, const std::function<QFont(double pixelSize)>& fontAt);

}  // namespace vessik::app
