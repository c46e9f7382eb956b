/*
 * Lays the text out again at each smaller size until it fits, and accepts whatever the floor size
 * gives.
 */
#include "look/fitted_lines.hpp"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace vessik::app {

FittedLines fitLines(const QString& text, double width, double full, double floor,
                     std::size_t maxLines, const std::function<QFont(double pixelSize)>& fontAt) {
  for (double size = full;; size -= 1) {
    // Floor is used exactly even when whole steps miss it: from 20 to 16.5 the sizes tried are 20,
    // 19, 18, 17 and 16.5.
    const bool last = size <= floor;
    const QFont font = fontAt(last ? floor : size);
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(last ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    FittedLines out{{}, font, QFontMetricsF(font).lineSpacing()};
    bool overflow = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // A word wider than the line still takes one line of its own, past its end.
      if (line.naturalTextWidth() > width + 0.5) overflow = true;
      out.lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    const bool tooMany = maxLines > 0 && out.lines.size() > maxLines;
    if (!last && !overflow && !tooMany) return out;
    if (last) {
      if (tooMany) {
        out.lines.resize(maxLines);
        // The ellipsis is added before eliding, so a last line that would fit still shows that
        // text was dropped; one too wide is cut to width.
        out.lines.back() =
            QFontMetricsF(font).elidedText(out.lines.back() + "…", Qt::ElideRight, width);
      }
      return out;
    }
  }
}

}  // namespace vessik::app
