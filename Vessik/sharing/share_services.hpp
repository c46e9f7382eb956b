#pragma once
// What the share menu offers beside its save items, each behind one seam: the clipboard, the file
// manager, and the desktop portal's "Open With…" and "Email…".

#include <filesystem>
#include <memory>
#include <vector>

namespace vessik::app {

class Desktop;

class ShareServices {
 public:
  virtual ~ShareServices() = default;
  /// Puts the files on the clipboard as copied files (and one picture's pixels too).
  virtual void copy(const std::vector<std::filesystem::path>& files) = 0;
  /// Shows the files in the file manager, else opens their folder.
  virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
  /// Whether the desktop portal is on the session bus; false without a bus.
  virtual bool portalAnswers() = 0;
  /// Asks the portal which application opens the file. Returns at once.
  virtual void openWith(const std::filesystem::path& file) = 0;
  /// Asks the portal for a new mail with the files attached. Returns at once.
  virtual void email(const std::vector<std::filesystem::path>& files) = 0;

  /// The session's clipboard, the desktop's reveal, the portal on the session bus.
  static std::shared_ptr<ShareServices> ofThisComputer(std::shared_ptr<Desktop> desktop);
};

}  // namespace vessik::app
