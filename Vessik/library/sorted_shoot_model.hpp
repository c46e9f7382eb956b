#pragma once
// One sorted folder as its screen shows it: its collections and their files' notes (read once,
// when the model is made), the checked files, the search, the open rows, the file under the
// pointer and in the preview, and the actions: rename (saved beside every present copy), share,
// export for a video editor, and reveal. GUI thread only. Paths from the collections file are
// joined to the root only when they stay inside it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vessik/library/library_services.hpp"
#include "Vessik/library/shoot_row_list.hpp"
#include "Vessik/sortwords/shoot_view.hpp"
#include "Vessik/sortwords/sorted_shoot_ref.hpp"
#include "engine/collections/editor_export.hpp"

namespace vessik::app {

class GuiRelay;

class SortedShootModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
  Q_PROPERTY(QString title READ titleText CONSTANT)
  Q_PROPERTY(int checkedCount READ checkedCount NOTIFY checkedChanged)
  Q_PROPERTY(bool makingClip READ makingClip NOTIFY makingClipChanged)
  Q_PROPERTY(int shareRequest READ shareRequest NOTIFY shareRequestChanged)
  Q_PROPERTY(QStringList collectionNames READ collectionNames NOTIFY shootChanged)
  Q_PROPERTY(bool hasRoot READ hasRoot NOTIFY rootChanged)
  Q_PROPERTY(QString hoveredPath READ hoveredPath WRITE setHoveredPath NOTIFY hoveredChanged)
  Q_PROPERTY(QString checkedSummaryText READ checkedSummaryText NOTIFY checkedChanged)
  Q_PROPERTY(QString checkedDetailText READ checkedDetailText NOTIFY checkedChanged)
  /// checkedFiles, told whenever it changes: with the checks, the search, the open rows, the
  /// collections or the drive going.
  Q_PROPERTY(QStringList checkedFileList READ checkedFileList NOTIFY checkedFilesChanged)
  // The folder view's reads.
  Q_PROPERTY(vessik::app::ShootRowList* rows READ rows CONSTANT)
  Q_PROPERTY(int matchCount READ matchCount NOTIFY matchCountChanged)
  Q_PROPERTY(QStringList expandedIds READ expandedIds NOTIFY expandedChanged)
  Q_PROPERTY(QString previewFile READ previewFile WRITE setPreviewFile NOTIFY previewChanged)
  Q_PROPERTY(QString shareClipFile READ shareClipFile NOTIFY shareClipChanged)
  Q_PROPERTY(QString shareStillFile READ shareStillFile NOTIFY shareStillChanged)
  Q_PROPERTY(QString summaryLine READ summaryLineText NOTIFY shootChanged)
  Q_PROPERTY(QString stillThereLine READ stillThereLineText CONSTANT)
  Q_PROPERTY(QString unpluggedLine READ unpluggedLineText CONSTANT)

 public:
  /// Reads the collections file and the catalog of the first present root; with none present,
  /// the model has no root, no collections and no notes. Writes nothing.
  SortedShootModel(SortedShootRef ref, LibraryServices services, QObject* parent = nullptr);
  /// Stops a share clip being made and waits for it: it leaves no file.
  ~SortedShootModel() override;

  const SortedShootRef& ref() const { return ref_; }
  const ShootCollections& shoot() const { return shoot_; }
  const ShootNotes& notes() const { return notes_; }
  const std::optional<std::filesystem::path>& root() const { return root_; }
  const std::set<std::string>& checked() const { return checked_; }
  const std::string& query() const { return query_; }
  const std::set<std::string>& expanded() const { return expanded_; }
  const std::optional<std::string>& hovered() const { return hovered_; }
  const std::optional<std::filesystem::path>& preview() const { return preview_; }
  const std::optional<std::string>& lastClicked() const { return lastClicked_; }
  const std::optional<std::filesystem::path>& shareClip() const { return shareClip_; }
  const std::optional<std::filesystem::path>& shareStill() const { return shareStill_; }
  bool makingClip() const { return makingClip_; }
  int shareRequest() const { return shareRequest_; }

  // Setters: each notifies only on a change.
  void setShoot(ShootCollections shoot);
  void setChecked(std::set<std::string> checked);
  void setQuery(std::string query);
  void setExpanded(std::set<std::string> expanded);
  void setHovered(std::optional<std::string> hovered);
  void setPreview(std::optional<std::filesystem::path> preview);
  // For tools that draw the folder in a given state; sharing sets these itself.
  void setShareClip(std::optional<std::filesystem::path> clip);
  void setShareStill(std::optional<std::filesystem::path> still);
  void setMakingClip(bool making);

  std::string title() const { return shootTitle(ref_); }
  bool matches(const std::string& path, const FootageCollection& collection) const;
  std::vector<std::string> visiblePaths(const FootageCollection& collection) const;
  std::vector<FootageCollection> visibleCollections() const;
  /// Worked out once per change of the collections, the search or the open rows.
  const std::vector<std::string>& visibleOrder() const;
  int visibleCount() const { return static_cast<int>(visibleOrder().size()); }
  /// The collections holding path, but the one with id.
  std::vector<FootageCollection> otherCollections(const std::string& path,
                                                  const std::string& id) const;
  /// Toggles path, or with extend checks the range from the last click.
  void click(const std::string& path, bool extend);
  /// Checks or unchecks a row's visible files.
  void toggle(const FootageCollection& collection);
  Q_INVOKABLE void checkAllVisible();
  Q_INVOKABLE void clearChecked();
  /// Opens the file under the pointer (else the last clicked) in the preview, or closes it.
  Q_INVOKABLE void togglePreview();
  /// The checked files, visible ones first; empty without a root.
  std::vector<std::filesystem::path> checkedURLs() const;
  std::pair<std::string, std::optional<std::string>> nameParts(
      const FootageCollection& collection) const {
    return app::nameParts(collection);
  }
  double seconds(const std::vector<std::string>& paths) const {
    return shootSeconds(paths, notes_);
  }

  // Texts.
  std::string awayLine() const { return app::awayLine(ref_, title()); }
  /// Dates this year leave out the year (the services' clock says which year it is).
  std::string headline() const;
  std::string summary(const FootageCollection& collection) const;
  std::string checkedSummary() const { return app::checkedSummary(checked_, notes_); }
  std::string checkedDetail() const { return app::checkedDetail(checked_, index_, notes_); }

  // Actions.
  /// Renames with the typed name part, keeping a trip's dates.
  void rename(const FootageCollection& collection, const std::string& namePart);
  /// Renames by id ("other" never) and saves the collections to every present root.
  void renameCollection(const std::string& id, const std::string& name);
  /// Starts the share video and picture, one at a time, and returns at once: both are made off
  /// the GUI thread and come back through the event loop, where makingClip ends.
  Q_INVOKABLE void makeShareClip();
  /// The editor's desktop entry, or none.
  std::optional<std::filesystem::path> finalCutURL() const { return services_.editor(); }
  std::vector<EditorExport::Clip> exportClips() const;
  std::string exportText(bool xmeml) const;
  /// Asks the window's save dialog for a place (exportAsked); answerExport writes there.
  Q_INVOKABLE void exportProject(bool xmeml);
  /// The save dialog's answer: writes the project atomically, then reveals it; a failure is
  /// logged. False when nothing was asked or the write failed.
  Q_INVOKABLE bool answerExport(const QString& path);
  Q_INVOKABLE void cancelExport() { pendingExport_.reset(); }
  /// Writes the FCPXML into the exports folder and opens it with the editor; nothing without one
  /// or when its entry gives nothing to run.
  Q_INVOKABLE void openInFinalCut();
  /// Reveals the sorted folder in the file manager; nothing without a root.
  Q_INVOKABLE void showInFinder();

  // For QML.
  QString queryText() const { return QString::fromStdString(query_); }
  void setQueryText(const QString& text) { setQuery(text.toStdString()); }
  QString titleText() const { return QString::fromStdString(title()); }
  int checkedCount() const { return static_cast<int>(checked_.size()); }
  /// The collections' names in display order.
  QStringList collectionNames() const;

  // For QML: the tiles and the tray. Paths are relative to the folder's root.
  bool hasRoot() const { return root_.has_value(); }
  QString hoveredPath() const;
  /// Sets hovered; "" clears it.
  void setHoveredPath(const QString& path);
  QString checkedSummaryText() const { return QString::fromStdString(checkedSummary()); }
  QString checkedDetailText() const { return QString::fromStdString(checkedDetail()); }
  Q_INVOKABLE bool isChecked(const QString& path) const;
  /// The file on disk; "" without a root or when the path would leave it.
  Q_INVOKABLE QString filePath(const QString& path) const;
  /// checkedURLs as files on disk.
  Q_INVOKABLE QStringList checkedFiles() const;
  QStringList checkedFileList() const { return checkedFiles_; }
  /// The line under a tile's name.
  Q_INVOKABLE QString subtitleOf(const QString& path) const;
  /// The clip's length as a clock; "" for a file without a finite length.
  Q_INVOKABLE QString lengthOf(const QString& path) const;
  /// The other collections holding path (not rowID's): {"short": their short names as a phrase,
  /// "full": their full names as a phrase}; both "" when there are none.
  Q_INVOKABLE QVariantMap alsoIn(const QString& path, const QString& rowID) const;
  Q_INVOKABLE void clickPath(const QString& path, bool shift) { click(path.toStdString(), shift); }
  /// Shows path in the preview (none without a root).
  Q_INVOKABLE void previewPath(const QString& path);
  /// Reveals the checked files in the file manager; nothing when none.
  Q_INVOKABLE void revealChecked();
  /// The visible collections as rows: {"id", "name", "paths": their visible paths}.
  Q_INVOKABLE QVariantList visibleRows() const;

  // For QML: the folder view and its rows, by collection id.
  /// The visible collections as the view's rows, worked out once per change of the collections
  /// or the search and changed in place. Worked out when first read, then on each change.
  ShootRowList* rows() const;
  /// The distinct files that pass the search.
  int matchCount() const;
  QStringList expandedIds() const;
  QString previewFile() const;
  /// Sets preview to a file on disk; "" closes it.
  void setPreviewFile(const QString& file);
  QString shareClipFile() const;
  QString shareStillFile() const;
  QString summaryLineText() const { return QString::fromStdString(headline()); }
  QString stillThereLineText() const { return QString::fromStdString(awayLine()); }
  QString unpluggedLineText() const;
  /// Checks or unchecks the row's visible files.
  Q_INVOKABLE void toggleRow(const QString& id);
  /// Opens or closes the row in expanded.
  Q_INVOKABLE void toggleExpanded(const QString& id);
  /// Renames the row with what its field holds when that names it anew (blanks trimmed, not
  /// empty, not the name part it shows); false, saving nothing, otherwise.
  Q_INVOKABLE bool renameRow(const QString& id, const QString& typed);
  /// Asks the share menu to open once more.
  Q_INVOKABLE void requestShare();
  /// The editor's desktop entry is there.
  Q_INVOKABLE bool hasFinalCut() const { return finalCutURL().has_value(); }
  /// The preview's items: the visible files on disk in screen order; none without a root.
  Q_INVOKABLE QStringList previewFiles() const;
  /// Moves the preview by step along previewFiles (kept at the ends); nothing while closed.
  Q_INVOKABLE void stepPreview(int step);
  /// Whether a file on disk is a clip (by its name), for the preview.
  Q_INVOKABLE bool isClipFile(const QString& file) const;
  /// Looks again whether the folder's drive is there: root is cleared when it went.
  Q_INVOKABLE void checkDrive();

  /// Each operation and write the views make, as "call: name(args)" or "set: field = value".
  void setTrace(std::function<void(const QString&)> trace) { trace_ = std::move(trace); }
  /// How often the visible collections and order were worked out (a keystroke's cost).
  struct Counts {
    int visibleCollections = 0;
    int visibleOrder = 0;
  };
  const Counts& counts() const { return counts_; }

 Q_SIGNALS:
  void shootChanged();
  void checkedChanged();
  void queryChanged();
  void expandedChanged();
  void hoveredChanged();
  void previewChanged();
  void lastClickedChanged();
  void shareClipChanged();
  void shareStillChanged();
  void makingClipChanged();
  void shareRequestChanged();
  void matchCountChanged();
  void rootChanged();
  void checkedFilesChanged();
  /// The save dialog should ask where to write the project: its name, folder and message.
  void exportAsked(const QString& name, const QString& folder, const QString& title);

 private:
  std::optional<std::filesystem::path> fileOf(const std::string& path) const;
  void setLastClicked(std::optional<std::string> path);
  void shareClipMade(std::optional<std::filesystem::path> clip,
                     std::optional<std::filesystem::path> still);

  SortedShootRef ref_;
  LibraryServices services_;
  ShootCollections shoot_;
  ShootNotes notes_;
  ShootIndex index_;  // of shoot_ and notes_: made again whenever shoot_ changes
  // A path's plain key to the positions of the collections holding it, made with index_.
  std::unordered_map<std::string, std::vector<std::size_t>> holders_;
  std::optional<std::filesystem::path> root_;
  std::set<std::string> checked_;
  std::string query_;
  std::set<std::string> expanded_;
  std::optional<std::string> hovered_;
  std::optional<std::filesystem::path> preview_;
  std::optional<std::string> lastClicked_;
  std::optional<std::filesystem::path> shareClip_;
  std::optional<std::filesystem::path> shareStill_;
  bool makingClip_ = false;
  std::shared_ptr<GuiRelay> relay_;
  std::unique_ptr<ShareVideoJob> shareJob_;  // the share video being made
  int shareRequest_ = 0;
  std::optional<bool> pendingExport_;  // xmeml, while the save dialog is asked
  std::function<void(const QString&)> trace_;
  mutable Counts counts_;
  ShootRowList* rows_;
  mutable int matchCount_ = 0;
  mutable bool rowsStale_ = true;  // the collections or the search changed since rows_ was made
  mutable bool rowsRead_ = false;  // once the view reads the rows, each change updates them
  // Each collection's strip (its first visible files without a search), by position; made again
  // when the collections change, not on each keystroke.
  mutable std::optional<std::vector<std::vector<std::string>>> strips_;
  // Dropped when the collections, the search or the open rows change.
  mutable std::optional<std::vector<std::string>> order_;
  void indexShoot();
  void refreshRows() const;
  void rowsMayChange();
  QStringList checkedFiles_;  // as last told
  void checkedFilesMayChange();
  const FootageCollection* collectionOf(const QString& id) const;
  void trace(const QString& line) const {
    if (trace_) trace_(line);
  }
};

}  // namespace vessik::app
