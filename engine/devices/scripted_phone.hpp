#pragma once
// A phone and browser played from a script, for tests and tools: identity, lock and trust,
// sessions, a catalog that fills over time, and per-file download outcomes. Everything answers
// at once on the calling thread, under one lock; events go to the browser that holds the phone.

#include <deque>
#include <map>
#include <mutex>

#include "engine/devices/phone_device.hpp"

namespace vessik {

/// Time that moves only when slept through or advanced; onSleep runs after each sleep.
class ManualPhoneClock : public PhoneClock {
 public:
  explicit ManualPhoneClock(Date start = Date{1'700'000'000.0}) : now_(start) {}
  Date now() const override;
  void sleep(double seconds) override;
  void advance(double seconds);
  /// Every sleep asked for, in order.
  std::vector<double> sleeps() const;

  std::function<void(double)> onSleep;

 private:
  mutable std::mutex mutex_;
  Date now_;
  std::vector<double> sleeps_;
};

class ScriptedBrowser;

class ScriptedPhone : public PhoneDevice {
 public:
  struct Identity {
    std::optional<std::string> transport;
    std::optional<std::string> kind = "iPhone";
    std::optional<std::string> name = "Ann's iPhone";
    std::optional<std::string> serial = "00008030-001A2B3C4D5E";
  };
  /// What one download request gets.
  enum class Outcome {
    deliver,      // the file's bytes, saved as asked
    fail,         // an ordinary error
    locked,       // refused: the phone is locked
    hang,         // never answered
    noSavedName,  // answered without the saved name
    wrongSize,    // saved with one byte too many
  };

  /// clock: for a catalog that fills over time (visibleCount); may be null.
  explicit ScriptedPhone(Identity identity, const PhoneClock* clock = nullptr);
  ScriptedPhone();

  std::optional<std::string> transportType() const override;
  std::optional<std::string> productKind() const override;
  std::optional<std::string> name() const override;
  std::optional<std::string> serialNumber() const override;
  bool hasOpenSession() const override;
  bool isAccessRestricted() const override;
  std::vector<PhoneItem> mediaFiles() const override;
  std::size_t mediaCount() const override;
  void requestOpenSession() override;
  void requestCloseSession() override;
  /// The scripted catalog is always current: answered at once.
  void requestRefresh(std::function<void()> done) override;
  void requestHead(const PhoneItem& item, std::size_t bytes,
                   std::function<void(std::optional<std::string>)> done) override;
  void requestDownload(const PhoneItem& item, const std::filesystem::path& folder,
                       const std::string& saveAs, const std::string& key,
                       std::function<void(const PhoneDownload&)> done) override;

  // The script.
  /// Locks or unlocks; announce tells the browser's accessChanged.
  void setRestricted(bool restricted, bool announce = true);
  /// Why a session does not open while the phone is not restricted (another program holds it);
  /// nullopt: it opens.
  void setSessionRefusal(std::optional<std::string> message);
  /// Sessions are answered at once unless held; answerSession() answers the oldest held one.
  void holdSessions(bool hold);
  void answerSession();
  /// Whether a catalog-complete event follows a session that opened (default yes).
  void setCatalogWhenOpened(bool announce);
  void setCatalog(std::vector<PhoneItem> items);
  /// How many catalog entries show, given seconds since the phone was made (default: all).
  void setVisibleCount(std::function<std::size_t(double)> count);
  /// Bytes of a file (by handle); a file without gets `size` bytes of 'x'.
  void setContent(const std::string& handle, std::string bytes);
  /// Outcomes of the next requests for this file, in order; then deliver.
  void scriptDownloads(const std::string& handle, std::vector<Outcome> outcomes);
  /// Runs on every download request, before it is answered (outside the lock).
  std::function<void(const std::string& handle)> onDownloadRequest;
  /// Answers the last held (hang) request with any callback content (tests of stray answers).
  void answerLastHeld(const PhoneDownload& answer);

  int openRequests() const;
  int closeRequests() const;
  int downloadRequests() const;
  int headRequests() const;
  int refreshRequests() const;

 private:
  friend class ScriptedBrowser;
  PhoneEvents events() const;

  mutable std::mutex mutex_;
  Identity identity_;
  const PhoneClock* clock_;
  Date made_;
  ScriptedBrowser* browser_ = nullptr;
  bool restricted_ = false;
  bool open_ = false;
  bool hold_ = false;
  int heldSessions_ = 0;
  bool catalogWhenOpened_ = true;
  std::optional<std::string> refusal_;
  std::vector<PhoneItem> catalog_;
  std::function<std::size_t(double)> visible_;
  std::map<std::string, std::string> contents_;
  std::map<std::string, std::deque<Outcome>> outcomes_;
  std::function<void(const PhoneDownload&)> held_;
  int opens_ = 0, closes_ = 0, downloads_ = 0, heads_ = 0, refreshes_ = 0;
};

class ScriptedBrowser : public PhoneBrowser {
 public:
  void start(PhoneEvents events) override;
  bool started() const;
  /// Reports the phone added (and lets it send its events here).
  void plug(const std::shared_ptr<ScriptedPhone>& phone);
  void unplug(const std::shared_ptr<ScriptedPhone>& phone);

 private:
  friend class ScriptedPhone;
  mutable std::mutex mutex_;
  bool started_ = false;
  PhoneEvents events_;
};

}  // namespace vessik
