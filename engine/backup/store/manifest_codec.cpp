// The manifest's JSON: its field lists, and the file form written and parsed without a Value.
// A copy's manifest can hold a hundred thousand entries, read and rewritten whole, hence a form
// written by hand; a test holds it to the field lists' output and rules.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_reader.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/text.hpp"

namespace vessik {

// Converts manifests to and from JSON by two routes: field lists that go through a json::Value,
// and a hand-written form appended straight to a string and parsed by SAX callbacks. Encoding
// joins head, entries and tail, with appendEncodedEntry making each entry. Decoding drives a
// ManifestReader, which follows the nesting level and keeps a status per field; finished entries
// go into its Manifest or to a ManifestSink. A field of the wrong type does not stop the parse, so
// complete() has to be asked after it. FileChars::fill feeds the same parser from a file, chunk by
// chunk.
template <>
inline constexpr auto json::codec<ManifestEntry> = json::record(
    json::field("sha256", &ManifestEntry::sha256), json::field("path", &ManifestEntry::path),
    json::field("size", &ManifestEntry::size),
    json::field("captureDate", &ManifestEntry::captureDate),
    json::field("camera", &ManifestEntry::camera), json::field("runId", &ManifestEntry::runId),
    json::field("originalName", &ManifestEntry::originalName),
    json::field("fingerprint", &ManifestEntry::fingerprint));

// "version" is read before "entries"; the file form sorts its keys, so the order written here
// shows nowhere.
template <>
inline constexpr auto json::codec<Manifest> = json::record(
    json::field("version", &Manifest::version), json::field("entries", &Manifest::entries));

json::Value toJson(const ManifestEntry& entry, json::DateStyle dates) {
  return json::encode(entry, dates);
}

ManifestEntry manifestEntryFromJson(const json::Value& value, const json::Path& path,
                                    json::DateStyle dates) {
  return json::decode<ManifestEntry>(value, path, dates);
}

json::Value toJson(const Manifest& manifest) { return json::encode(manifest); }

Manifest manifestFromJson(const json::Value& value) { return json::decode<Manifest>(value); }

namespace {

// lead carries everything before the value: comma, line break, indentation, quoted key and colon.
// The caller thus decides whether a comma comes first.
void member(std::string& out, const char* lead, const std::string& text) {
  out += lead;
  json::appendString(out, text, true);
}

/// Reads the file form straight into a Manifest with the rules of manifestFromJson: required keys
/// present, not null and of their type; "fingerprint" optional; unknown keys ignored; a key given
/// twice counts as its last value (as in a parsed Value).
class ManifestReader {
 public:
  ManifestReader() = default;
  // Only the pointer is kept, so the sink must outlive the parse.
  explicit ManifestReader(const ManifestSink* sink) : sink_(sink) {}

  using number_integer_t = json::Value::number_integer_t;
  using number_unsigned_t = json::Value::number_unsigned_t;
  using number_float_t = json::Value::number_float_t;
  using string_t = json::Value::string_t;
  using binary_t = json::Value::binary_t;

  bool null() { return scalar(Kind::null, {}); }
  bool boolean(bool) { return scalar(Kind::other, {}); }
  bool number_integer(number_integer_t n) { return scalar(Kind::integer, Number{n, true}); }
  bool number_unsigned(number_unsigned_t n) {
    // The cast below would turn a larger number negative: 9223372036854775808 is marked as a wrong
    // type instead of being read as the smallest int64.
    if (n > static_cast<number_unsigned_t>(INT64_MAX)) return scalar(Kind::other, {});
    return scalar(Kind::integer, Number{static_cast<std::int64_t>(n), true});
  }
  bool number_float(number_float_t d, const string_t&) {
    // Integral values written with a fraction part (1.0) are integers, as for the general reader.
    bool integral = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
    // The bound 9.2e18 lies just under 2^63 (about 9.223e18), so the cast cannot overflow. 1.0
    // becomes the integer 1; 1.5 and 1e19 become Kind::other, which no known field accepts.
    return scalar(integral ? Kind::integer : Kind::other,
                  Number{integral ? static_cast<std::int64_t>(d) : 0, integral});
  }
  bool string(string_t& text) {
    text_ = &text;
    return scalar(Kind::text, {});
  }
  bool binary(binary_t&) { return scalar(Kind::other, {}); }

  bool start_object(std::size_t) {
    // Inside an ignored value only the depth is counted. For an unknown key holding {"a":[1]},
    // skip_ goes 1, 2, 1, 0, and the next key is read normally again.
    if (skip_ > 0) return ++skip_, true;
    switch (level_) {
      case Level::start:
        level_ = Level::top;
        return true;
      case Level::entries:
        level_ = Level::entry;
        // The last entry was moved from or left half filled. Without a fresh one, its fingerprint
        // could show up in an entry that has none.
        entry_ = ManifestEntry{};
        for (auto& s : fields_) s = Status::missing;
        return true;
      case Level::top:
        if (topField_ != TopField::unknown) topStatus(Status::bad);
        return ++skip_, true;
      case Level::entry:
        if (entryField_ >= 0) fields_[entryField_] = Status::bad;
        return ++skip_, true;
    }
    return false;
  }

  bool end_object() {
    if (skip_ > 0) return --skip_, true;
    if (level_ == Level::entry) {
      bool complete = true;
      // A required field that is missing, null or of the wrong type makes the entry incomplete.
      for (int f = 0; f < fingerprintField; ++f) complete = complete && fields_[f] == Status::ok;
      // A fingerprint may be missing or null, but one of the wrong type still spoils the entry.
      if (fields_[fingerprintField] == Status::bad) complete = false;
      if (complete) {
        if (sink_) {
          sink_->entry(std::move(entry_));
        } else {
          manifest_.entries.push_back(std::move(entry_));
        }
      } else {
        // One incomplete entry fails the whole manifest, yet the parse goes on: a later "entries"
        // array sets the status back to ok. So {"entries":[{}],"entries":[],"version":1} reads as
        // an empty manifest.
        entriesStatus_ = Status::bad;
      }
      level_ = Level::entries;
      return true;
    }
    // The top object ended: the parser checks that nothing follows.
    complete_ = versionStatus_ == Status::ok && entriesStatus_ == Status::ok;
    return true;
  }

  bool start_array(std::size_t) {
    if (skip_ > 0) return ++skip_, true;
    switch (level_) {
      case Level::top:
        if (topField_ == TopField::entries) {
          level_ = Level::entries;
          entriesStatus_ = Status::ok;
          manifest_.entries.clear();
          if (sink_) sink_->restart();  // "entries" given again: its last value counts
          return true;
        }
        if (topField_ == TopField::version) versionStatus_ = Status::bad;
        return ++skip_, true;
      case Level::entries:
        entriesStatus_ = Status::bad;
        return ++skip_, true;
      case Level::entry:
        if (entryField_ >= 0) fields_[entryField_] = Status::bad;
        return ++skip_, true;
      case Level::start:
        return false;
    }
    return false;
  }

  bool end_array() {
    if (skip_ > 0) return --skip_, true;
    // With skip_ at 0 this can only be the end of the "entries" array, since every other accepted
    // array raised skip_ when it began.
    level_ = Level::top;
    return true;
  }

  bool key(string_t& name) {
    // Keys inside an ignored value must not change the current field, or a nested "version" would
    // count as the manifest's own.
    if (skip_ > 0) return true;
    if (level_ == Level::top) {
      topField_ = name == "version"   ? TopField::version
                  : name == "entries" ? TopField::entries
                                      : TopField::unknown;
    } else {
      entryField_ = entryFieldIndex(name);
    }
    return true;
  }

  // Returning false makes sax_parse return false; the parser's own message is dropped and the
  // callers throw their DecodeError instead.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  // Stays false until the top object closes with both "version" and "entries" ok, so text such as
  // {} parses but is not complete.
  bool complete() const { return complete_; }
  Manifest take() { return std::move(manifest_); }

 private:
  enum class Level { start, top, entries, entry };
  enum class TopField { version, entries, unknown };
  enum class Status : std::uint8_t { missing, null, ok, bad };
  enum class Kind { null, integer, text, other };
  struct Number {
    std::int64_t value = 0;
    bool integral = false;
  };
  // Entry fields; the ones before fingerprintField are required.
  enum : int { sha256, path, size, captureDate, camera, runId, originalName, fingerprintField };

  // The names stand in the order of the field enum, because the index found here is used as the
  // field's number. Gives -1 for an unknown key, whose value is then ignored.
  static int entryFieldIndex(const std::string& name) {
    static const char* names[] = {"sha256", "path",  "size",         "captureDate",
                                  "camera", "runId", "originalName", "fingerprint"};
    for (int f = 0; f <= fingerprintField; ++f) {
      if (name == names[f]) return f;
    }
    return -1;
  }

  void topStatus(Status status) {
    if (topField_ == TopField::version) versionStatus_ = status;
    if (topField_ == TopField::entries) entriesStatus_ = status;
  }

  bool scalar(Kind kind, Number number) {
    if (skip_ > 0) return true;
    switch (level_) {
      case Level::start:
        return false;  // not an object
      case Level::top:
        if (topField_ == TopField::version) {
          bool fits =
              kind == Kind::integer && number.value >= INT32_MIN && number.value <= INT32_MAX;
          // Stored only when it fits an int: 2147483648 gives Status::bad rather than a truncated
          // version.
          if (fits) manifest_.version = static_cast<int>(number.value);
          versionStatus_ = kind == Kind::null ? Status::null : fits ? Status::ok : Status::bad;
        } else if (topField_ == TopField::entries) {
          entriesStatus_ = kind == Kind::null ? Status::null : Status::bad;
        }
        return true;
      case Level::entries:
        entriesStatus_ = Status::bad;  // an entry that is not an object
        return true;
      case Level::entry:
        if (entryField_ >= 0) fields_[entryField_] = entryValue(kind, number);
        return true;
    }
    return false;
  }

  Status entryValue(Kind kind, Number number) {
    if (kind == Kind::null) {
      // A key given twice counts as its last value, so null after a text has to remove that text.
      if (entryField_ == fingerprintField) entry_.fingerprint.reset();
      return Status::null;
    }
    if (entryField_ == size) {
      if (kind != Kind::integer) return Status::bad;
      entry_.size = number.value;
      return Status::ok;
    }
    // Null and size are dealt with above; the fields left are all written as strings, the date
    // included.
    if (kind != Kind::text) return Status::bad;
    std::string& text = *text_;
    switch (entryField_) {
      case sha256:
        entry_.sha256 = std::move(text);
        break;
      case path:
        entry_.path = std::move(text);
        break;
      case camera:
        entry_.camera = std::move(text);
        break;
      case runId:
        entry_.runId = std::move(text);
        break;
      case originalName:
        entry_.originalName = std::move(text);
        break;
      case fingerprintField:
        entry_.fingerprint = std::move(text);
        break;
      case captureDate: {
        auto date = parseIso8601(text);
        // A date that does not parse makes the entry incomplete, and with it the manifest.
        if (!date) return Status::bad;
        entry_.captureDate = *date;
        break;
      }
    }
    return Status::ok;
  }

  Level level_ = Level::start;
  int skip_ = 0;  // depth inside a value that is ignored
  TopField topField_ = TopField::unknown;
  int entryField_ = -1;
  Status versionStatus_ = Status::missing;
  Status entriesStatus_ = Status::missing;
  Status fields_[fingerprintField + 1] = {};
  // Points at the parser's own string, set by string() just before scalar() uses it. It is good
  // for that callback only, and entryValue may move the text out.
  std::string* text_ = nullptr;
  ManifestEntry entry_;
  Manifest manifest_;
  bool complete_ = false;
  const ManifestSink* sink_ = nullptr;
};

}  // namespace

std::string encodeManifest(const Manifest& manifest) {
  // The layout writePretty gives toJson(manifest): keys sorted, two spaces per level.
  std::string out;
  // Room for about 400 bytes an entry, 40 MB for 100,000 entries, to avoid repeated copying as the
  // string grows. Longer entries still fit, by growing it.
  out.reserve(64 + manifest.entries.size() * 400);
  out += manifestText::head;
  if (manifest.entries.empty()) {
    out += manifestText::noEntries;
  } else {
    out += '[';
    bool first = true;
    for (const auto& entry : manifest.entries) {
      appendEncodedEntry(out, entry, first);
      first = false;
    }
    out += manifestText::entriesEnd;
  }
  out += manifestText::tail(manifest.version);
  return out;
}

void appendEncodedEntry(std::string& out, const ManifestEntry& entry, bool first) {
  out += first ? "\n    {" : ",\n    {";
  // The keys follow in alphabetical order, as a sorted Value would print them; moving one would
  // change the file form. Camera comes first and is always written, so it alone has no leading
  // comma.
  member(out, "\n      \"camera\" : ", entry.camera);
  // A date's text has nothing to escape: written straight into out, as its size is.
  out += ",\n      \"captureDate\" : \"";
  appendIso8601(out, entry.captureDate);
  out += '"';
  // An absent fingerprint leaves out the key altogether; null is not written.
  if (entry.fingerprint) member(out, ",\n      \"fingerprint\" : ", *entry.fingerprint);
  member(out, ",\n      \"originalName\" : ", entry.originalName);
  member(out, ",\n      \"path\" : ", entry.path);
  member(out, ",\n      \"runId\" : ", entry.runId);
  member(out, ",\n      \"sha256\" : ", entry.sha256);
  out += ",\n      \"size\" : ";
  // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars adds no
  // terminator, so the pointer it returns marks the end of the text.
  char size[24];
  out.append(size, std::to_chars(size, size + sizeof size, entry.size).ptr);
  out += "\n    }";
}

std::string manifestText::tail(int version) {
  return ",\n  \"version\" : " + std::to_string(version) + "\n}";
}

Manifest decodeManifest(std::string_view text) {
  ManifestReader reader;
  bool parsed = json::Value::sax_parse(text.begin(), text.end(), &reader);
  // Both checks are needed: the first catches broken JSON, the second valid JSON that is not a
  // manifest.
  if (!parsed || !reader.complete()) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The data is not a valid manifest.");
  }
  return reader.take();
}

int readManifestEntries(std::string_view text, const ManifestSink& sink) {
  ManifestReader reader(&sink);
  bool parsed = json::Value::sax_parse(text.begin(), text.end(), &reader);
  if (!parsed || !reader.complete()) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The data is not a valid manifest.");
  }
  // The entries went to the sink, so the reader's Manifest holds only the version.
  return reader.take().version;
}

int readManifestEntries(FileChars::Iterator first, FileChars::Iterator last,
                        const ManifestSink& sink) {
  ManifestReader reader(&sink);
  // A failed read looks like the end of the file to the parser. After an error the caller can ask
  // FileChars::failed() to tell it from a damaged manifest.
  bool parsed = json::Value::sax_parse(first, last, &reader);
  if (!parsed || !reader.complete()) {
    throw json::DecodeError(json::DecodeError::Kind::dataCorrupted, {},
                            "The data is not a valid manifest.");
  }
  return reader.take().version;
}

void FileChars::fill() {
  // Both are zeroed first, so that at the end of the file or after a failed read the iterator
  // compares equal to the end.
  at_ = end_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    // A signal that interrupts the read before any byte arrives is no failure; the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    if (n > 0) end_ = static_cast<std::size_t>(n);
    return;
  }
}

}  // namespace vessik
