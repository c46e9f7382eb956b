#pragma once
// A test seam: the kit's and the share pictures' painters report every text they draw, in drawing
// order, to the recorder alive on the painting thread. Painting without a recorder costs one
// pointer check.

#include <QString>
#include <QStringList>

namespace vessik::app {

class DrawnTexts {
 public:
  /// Starts recording on this thread; recorders nest, the innermost one records.
  DrawnTexts();
  ~DrawnTexts();
  DrawnTexts(const DrawnTexts&) = delete;
  DrawnTexts& operator=(const DrawnTexts&) = delete;

  const QStringList& texts() const { return texts_; }

  /// Called by the painters for each text they draw (empty texts are skipped).
  static void report(const QString& text);

 private:
  QStringList texts_;
  DrawnTexts* outer_ = nullptr;
};

}  // namespace vessik::app
