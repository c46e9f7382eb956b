/*
 * Plays a phone, its browser and its clock from state set beforehand, so code written against the
 * phone interfaces can run without a device. Setters store that state under the phone's mutex;
 * requests count themselves and pick an answer from it, and completion callbacks and browser
 * events run after the mutex is released, so they may call back into the phone. Events reach a
 * handler only once the browser has been started and the phone plugged into it. The phone's and
 * the browser's mutexes are taken one after the other, never nested, so there is no lock order to
 * keep.
 */
#include "engine/devices/scripted_phone.hpp"

#include <fstream>

namespace vessik {

Date ManualPhoneClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualPhoneClock::sleep(double seconds) {
  {
    std::lock_guard lock(mutex_);
    now_.secondsSince1970 += seconds;
    sleeps_.push_back(seconds);
  }
  // Called after the lock is gone, so the hook may use now() or advance(); the mutex is not
  // recursive. From 100, sleep(5) lets the hook see 105.
  if (onSleep) onSleep(seconds);
}

void ManualPhoneClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_.secondsSince1970 += seconds;
}

std::vector<double> ManualPhoneClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

// made_ is the zero point for the seconds handed to visible_. The clock is kept as a plain pointer
// and must outlive the phone.
ScriptedPhone::ScriptedPhone(Identity identity, const PhoneClock* clock)
    : identity_(std::move(identity)), clock_(clock), made_(clock ? clock->now() : Date{}) {}

ScriptedPhone::ScriptedPhone() : ScriptedPhone(Identity{}) {}

std::optional<std::string> ScriptedPhone::transportType() const { return identity_.transport; }
std::optional<std::string> ScriptedPhone::productKind() const { return identity_.kind; }
std::optional<std::string> ScriptedPhone::name() const { return identity_.name; }
std::optional<std::string> ScriptedPhone::serialNumber() const { return identity_.serial; }

bool ScriptedPhone::hasOpenSession() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool ScriptedPhone::isAccessRestricted() const {
  std::lock_guard lock(mutex_);
  return restricted_;
}

std::vector<PhoneItem> ScriptedPhone::mediaFiles() const {
  std::lock_guard lock(mutex_);
  std::size_t shown = catalog_.size();
  if (visible_) {
    double since = clock_ ? clock_->now().secondsSince1970 - made_.secondsSince1970 : 0;
    // The count is capped at the catalog's size: with 5 items, 2 shows the first two and 9 shows
    // all five. visible_ runs under mutex_, so it must not call this phone.
    shown = std::min(shown, visible_(since));
  }
  return {catalog_.begin(), catalog_.begin() + static_cast<std::ptrdiff_t>(shown)};
}

std::size_t ScriptedPhone::mediaCount() const { return mediaFiles().size(); }

// Returns a copy of the browser's handlers, so the caller can run them with neither lock held.
// Unplugged, it returns an empty set, which is why senders test each handler first.
PhoneEvents ScriptedPhone::events() const {
  ScriptedBrowser* browser = nullptr;
  {
    std::lock_guard lock(mutex_);
    browser = browser_;
  }
  if (!browser) return {};
  std::lock_guard lock(browser->mutex_);
  return browser->events_;
}

namespace {

// Writes bytes as a new file; false when it cannot be made.
bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state that write does not clear, so this one test
  // covers the open too.
  return static_cast<bool>(out);
}

}  // namespace

void ScriptedPhone::requestOpenSession() {
  {
    std::lock_guard lock(mutex_);
    ++opens_;
    if (hold_) {
      ++heldSessions_;
      return;
    }
    // Counted even when not held, because answerSession() does nothing at a count of zero.
    ++heldSessions_;
  }
  answerSession();
}

void ScriptedPhone::answerSession() {
  std::optional<PhoneError> error;
  bool announceCatalog = false;
  {
    std::lock_guard lock(mutex_);
    if (heldSessions_ == 0) return;
    --heldSessions_;
    // The lock outranks a refusal: with both set, the error is the locked one. Neither error
    // touches open_.
    if (restricted_) {
      error = PhoneError{"The phone is locked.", true};
    } else if (refusal_) {
      error = PhoneError{*refusal_, false};
    } else {
      open_ = true;
      announceCatalog = catalogWhenOpened_;
    }
  }
  PhoneEvents sent = events();
  // The session answer goes out before the catalog event, and a failed open never announces a
  // catalog.
  if (sent.sessionOpened) sent.sessionOpened(this, error);
  if (announceCatalog && sent.catalogReady) sent.catalogReady(this);
}

void ScriptedPhone::requestCloseSession() {
  std::lock_guard lock(mutex_);
  ++closes_;
  open_ = false;
}

void ScriptedPhone::requestRefresh(std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    ++refreshes_;
  }
  done();
}

void ScriptedPhone::requestHead(const PhoneItem& item, std::size_t bytes,
                                std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> head;
  {
    std::lock_guard lock(mutex_);
    ++heads_;
    auto found = contents_.find(item.handle);
    // substr stops at the end: asking 64 bytes of a 10-byte content gives all 10. A file without
    // set content answers nullopt, with no filler made up as in a download.
    if (found != contents_.end()) head = found->second.substr(0, bytes);
  }
  done(head);
}

void ScriptedPhone::requestDownload(const PhoneItem& item, const std::filesystem::path& folder,
                                    const std::string& saveAs, const std::string& key,
                                    std::function<void(const PhoneDownload&)> done) {
  // Runs before the outcome is picked, so a hook that calls scriptDownloads() or setContent()
  // still changes this very request.
  if (onDownloadRequest) onDownloadRequest(item.handle);
  Outcome outcome = Outcome::deliver;
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
    ++downloads_;
    // Each request uses up one scripted outcome. With {fail, wrongSize} the first request gets an
    // error, the second a file one byte too long, and the third, finding the queue empty, keeps
    // the default deliver.
    auto& queue = outcomes_[item.handle];
    if (!queue.empty()) {
      outcome = queue.front();
      queue.pop_front();
    }
    auto found = contents_.find(item.handle);
    bytes = found != contents_.end() ? found->second
                                     : std::string(static_cast<std::size_t>(item.size), 'x');
    if (outcome == Outcome::hang) {
      // There is one slot, so a later hang replaces the callback held before it.
      held_ = std::move(done);
      return;
    }
  }
  PhoneDownload answer;
  answer.key = key;
  answer.folder = folder;
  switch (outcome) {
    case Outcome::deliver:
    case Outcome::wrongSize:
      if (outcome == Outcome::wrongSize) bytes += 'x';
      if (writeFile(folder / saveAs, bytes)) {
        answer.savedName = saveAs;
      } else {
        answer.error = PhoneError{"The file could not be saved.", false};
      }
      break;
    case Outcome::fail:
      answer.error = PhoneError{"The phone could not send the file.", false};
      break;
    case Outcome::locked:
      answer.error = PhoneError{"The phone is locked.", true};
      break;
    // Answers with neither a saved name nor an error, and writes nothing. A hang has already
    // returned above.
    case Outcome::noSavedName:
    case Outcome::hang:
      break;
  }
  done(answer);
}

void ScriptedPhone::setRestricted(bool restricted, bool announce) {
  {
    std::lock_guard lock(mutex_);
    restricted_ = restricted;
    // Locking ends an open session; unlocking does not bring it back, so a new open request is
    // needed.
    if (restricted) open_ = false;
  }
  if (!announce) return;
  PhoneEvents sent = events();
  if (sent.accessChanged) sent.accessChanged(this);
}

void ScriptedPhone::setSessionRefusal(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(message);
}

void ScriptedPhone::holdSessions(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

void ScriptedPhone::setCatalogWhenOpened(bool announce) {
  std::lock_guard lock(mutex_);
  catalogWhenOpened_ = announce;
}

void ScriptedPhone::setCatalog(std::vector<PhoneItem> items) {
  std::lock_guard lock(mutex_);
  catalog_ = std::move(items);
}

void ScriptedPhone::setVisibleCount(std::function<std::size_t(double)> count) {
  std::lock_guard lock(mutex_);
  visible_ = std::move(count);
}

void ScriptedPhone::setContent(const std::string& handle, std::string bytes) {
  std::lock_guard lock(mutex_);
  contents_[handle] = std::move(bytes);
}

void ScriptedPhone::scriptDownloads(const std::string& handle, std::vector<Outcome> outcomes) {
  std::lock_guard lock(mutex_);
  // Replaces whatever was still queued for this file instead of adding to it.
  outcomes_[handle] = {outcomes.begin(), outcomes.end()};
}

void ScriptedPhone::answerLastHeld(const PhoneDownload& answer) {
  std::function<void(const PhoneDownload&)> done;
  {
    std::lock_guard lock(mutex_);
    done = std::move(held_);
    // A moved-from std::function has no specified content, so it is cleared by hand; a second call
    // then finds nothing to answer. Clearing before the call also lets the callback start another
    // download that hangs.
    held_ = nullptr;
  }
  if (done) done(answer);
}

int ScriptedPhone::openRequests() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int ScriptedPhone::closeRequests() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

int ScriptedPhone::downloadRequests() const {
  std::lock_guard lock(mutex_);
  return downloads_;
}

int ScriptedPhone::refreshRequests() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

int ScriptedPhone::headRequests() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ScriptedBrowser::start(PhoneEvents events) {
  std::lock_guard lock(mutex_);
  started_ = true;
  // Only stores the handlers: a phone plugged in earlier is not reported afterwards.
  events_ = std::move(events);
}

bool ScriptedBrowser::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void ScriptedBrowser::plug(const std::shared_ptr<ScriptedPhone>& phone) {
  {
    std::lock_guard lock(phone->mutex_);
    // Set before the added event, so a handler that opens a session at once gets the answer
    // through this browser. The pointer is not owning; the browser must outlive the phone's use of
    // it.
    phone->browser_ = this;
  }
  PhoneEvents sent;
  {
    std::lock_guard lock(mutex_);
    sent = events_;
  }
  if (sent.added) sent.added(phone);
}

void ScriptedBrowser::unplug(const std::shared_ptr<ScriptedPhone>& phone) {
  {
    std::lock_guard lock(phone->mutex_);
    phone->open_ = false;
  }
  PhoneEvents sent;
  {
    std::lock_guard lock(mutex_);
    sent = events_;
  }
  if (sent.removed) sent.removed(phone);
}

}  // namespace vessik
