#pragma once
// The shared tidier as the rest of the app reaches it: the two providers start-up installs and
// the folder picker. Stands in until the tidy screens are built; choosing a folder does nothing.

#include <QObject>
#include <functional>
#include <map>
#include <string>

namespace vessik::app {

class Tidier : public QObject {
  Q_OBJECT

 public:
  using Names = std::map<std::string, std::string>;

  /// Made on first use; lives for the process.
  static Tidier& shared();

  /// The user's names for places, by place key; empty until start-up installs it.
  std::function<Names()> placeNames = [] { return Names(); };
  /// Saved camera prefixes by preset id; empty until start-up installs it.
  std::function<Names()> savedPrefixes = [] { return Names(); };

  /// Offers a folder to tidy.
  Q_INVOKABLE void chooseFolder() {}
};

}  // namespace vessik::app
