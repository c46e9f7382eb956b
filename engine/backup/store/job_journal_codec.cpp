// The journal's text: compact JSON, dates as seconds since 2001, read through its field lists.
// Written straight from the records, the texts of the encoding before kept for what did not
// change. On the job's thread and the run's placing thread, each with its own kept texts.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/backup/store/job_journal.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

// The journal is a compact file: dates as seconds since 2001.
constexpr json::DateStyle kJournalDates = json::DateStyle::secondsSince2001;

template <>
inline constexpr auto json::codec<JournalPlaced> = json::record(
    json::field("copyRoot", &JournalPlaced::copyRoot),
    json::field("sha256", &JournalPlaced::sha256), json::field("path", &JournalPlaced::path),
    json::field("size", &JournalPlaced::size),
    json::field("captureDate", &JournalPlaced::captureDate),
    json::field("camera", &JournalPlaced::camera), json::field("runId", &JournalPlaced::runId),
    json::field("originalName", &JournalPlaced::originalName),
    json::field("fingerprint", &JournalPlaced::fingerprint),
    json::field("volume", &JournalPlaced::volume));

template <>
inline constexpr auto json::codec<JobJournal> =
    json::record(json::field("jobId", &JobJournal::jobId),
                 json::field("partials", &JobJournal::partials).orDefault(),
                 json::field("placed", &JobJournal::placed).orDefault(),
                 json::field("finished", &JobJournal::finished).orDefault(),
                 json::field("drives", &JobJournal::drives).omitWhenEmpty(),
                 json::field("made", &JobJournal::made).omitWhenEmpty());

json::Value toJson(const JournalPlaced& placed) { return json::encode(placed, kJournalDates); }

JournalPlaced journalPlacedFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<JournalPlaced>(value, path, kJournalDates);
}

json::Value toJson(const JobJournal& journal) { return json::encode(journal, kJournalDates); }

JobJournal jobJournalFromJson(const json::Value& value) {
  return json::decode<JobJournal>(value, {}, kJournalDates);
}

std::string encodeJobJournal(const JobJournal& journal) {
  std::string out;
  encodeJobJournal(journal, out);
  return out;
}

namespace {

void appendText(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  json::appendString(out, value, true);
}

void appendPlaced(std::string& out, const JournalPlaced& p) {
  appendText(out, R"({"copyRoot":)", p.copyRoot);
  appendText(out, R"(,"sha256":)", p.sha256);
  appendText(out, R"(,"path":)", p.path);
  out += R"(,"size":)";
  out += std::to_string(p.size);
  const double date = p.captureDate.secondsSinceReference();
  if (!std::isfinite(date)) throw json::JsonError("number is not finite");
  out += R"(,"captureDate":)";
  json::appendNumber(out, date);  // the general writer's spelling of a double
  appendText(out, R"(,"camera":)", p.camera);
  appendText(out, R"(,"runId":)", p.runId);
  appendText(out, R"(,"originalName":)", p.originalName);
  if (p.fingerprint) appendText(out, R"(,"fingerprint":)", *p.fingerprint);
  if (p.volume) appendText(out, R"(,"volume":)", *p.volume);
  out += '}';
}

// A member of a map of texts: its name, then its value.
void appendMember(std::string& out, std::string_view name, std::string_view value) {
  appendText(out, "", name);
  appendText(out, ":", value);
}

// The fields a kept text was made from, each text after its length: a record is equal to the one
// a text was made from exactly when these bytes are (a date by its bits, so that a record encoded
// once is never taken for another). Written by KeyWriter, compared in place by KeyReader.
template <typename Key>
bool visitKey(Key& key, const JournalPlaced& p) {
  // The hash first: records differ there first.
  return key.text(p.sha256) && key.text(p.path) && key.text(p.copyRoot) && key.text(p.camera) &&
         key.text(p.runId) && key.text(p.originalName) && key.raw(p.size) &&
         key.raw(p.captureDate.secondsSince1970) && key.raw(p.fingerprint.has_value()) &&
         (!p.fingerprint || key.text(*p.fingerprint)) && key.raw(p.volume.has_value()) &&
         (!p.volume || key.text(*p.volume));
}

template <typename Key>
bool visitKey(Key& key, const std::pair<const std::string, std::string>& made) {
  return key.text(made.first) && key.text(made.second);
}

template <typename Key>
bool visitKey(Key& key, const std::string& partial) {
  return key.text(partial);
}

struct KeyWriter {
  std::string& out;
  template <typename T>
  bool raw(const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
    return true;
  }
  bool text(std::string_view value) {
    raw(value.size());
    out += value;
    return true;
  }
};

// Whether a key is that of an item, read without making the item's key.
class KeyReader {
 public:
  explicit KeyReader(std::string_view key) : rest_(key) {}
  template <typename T>
  bool raw(const T& value) {
    return take(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
  }
  bool text(std::string_view value) { return raw(value.size()) && take(value); }
  bool atEnd() const { return rest_.empty(); }

 private:
  bool take(std::string_view bytes) {
    if (!rest_.starts_with(bytes)) return false;
    rest_.remove_prefix(bytes.size());
    return true;
  }
  std::string_view rest_;
};

template <typename Item>
bool isKeyOf(std::string_view key, const Item& item) {
  KeyReader reader(key);
  return visitKey(reader, item) && reader.atEnd();
}

// A map member's name as its key holds it.
std::string_view memberName(std::string_view key) {
  std::size_t length = 0;
  std::memcpy(&length, key.data(), sizeof length);
  return key.substr(sizeof length, length);
}

// Appends each item's text, "," between them, taken from the section's kept texts where one was
// made from an equal item, and keeps the texts for the next encoding. Items leave from anywhere;
// those kept are met in their order. A list's items are added at its end: the first one not among
// them, new or changed, ends the looking, once an encoding. A map's are added anywhere, in the
// order of their names: the kept texts of names before an item's are those that left.
template <typename Items, typename TextOf>
void encodeSection(JournalTexts::Section& section, const Items& items, std::string& out,
                   const TextOf& textOf) {
  constexpr bool ordered = requires(typename Items::value_type item) { item.first; };
  using Kept = JournalTexts::Kept;
  std::vector<Kept>& kept = section.kept;
  std::vector<Kept>& next = section.next;
  next.clear();
  // Doubled at least: reserved to the size alone, a journal that grows save by save would have each
  // save move every kept text's place into fresh memory.
  if (next.capacity() < items.size()) next.reserve(std::max(items.size(), 2 * next.capacity()));
  std::size_t from = 0;
  bool first = true;
  try {
    for (const auto& item : items) {
      if (!first) out += ',';
      first = false;
      std::size_t k = from;
      if constexpr (ordered) {
        while (k < kept.size() && memberName(kept[k].key()) < item.first) ++k;
        from = k;
        if (k < kept.size() && !isKeyOf(kept[k].key(), item)) k = kept.size();
      } else {
        while (k < kept.size() && !isKeyOf(kept[k].key(), item)) ++k;
      }
      if (k < kept.size()) {
        out += kept[k].text();
        next.push_back(std::move(kept[k]));
        from = k + 1;
        continue;
      }
      if constexpr (!ordered) from = kept.size();
      Kept made;
      if (!section.spare.empty()) {
        made.bytes = std::move(section.spare.back());
        section.spare.pop_back();
        made.bytes.clear();
      }
      KeyWriter writer{made.bytes};
      visitKey(writer, item);
      made.keyLength = made.bytes.size();
      textOf(made.bytes, item);
      out += made.text();
      next.push_back(std::move(made));
    }
  } catch (...) {
    kept.clear();  // partly moved away
    next.clear();
    throw;
  }
  std::swap(kept, next);
  // The texts that left (those moved on are empty), no more than an encoding held: a running job
  // adds about as many as leave.
  for (Kept& gone : next) {
    if (!gone.bytes.empty() && section.spare.size() < next.size()) {
      section.spare.push_back(std::move(gone.bytes));
    }
  }
  next.clear();
}

// Written straight from the records, byte for byte what the general compact writer gives: a job
// saves its journal a few times a batch, and a tree of up to a thousand records each time cost
// more than the copying of small files. With kept, each name, record and made file is taken from
// the texts of the encoding before where it was encoded then.
void encodeJournalWith(const JobJournal& journal, std::string& out, JournalTexts* kept) {
  out.clear();
  out.reserve(128 + journal.partials.size() * 96 + journal.placed.size() * 320 +
              journal.made.size() * 128);
  appendText(out, R"({"jobId":)", journal.jobId);
  out += R"(,"partials":[)";
  if (kept) {
    encodeSection(
        kept->partials, journal.partials, out,
        [](std::string& text, const std::string& partial) { appendText(text, "", partial); });
  } else {
    for (std::size_t i = 0; i < journal.partials.size(); ++i) {
      appendText(out, i == 0 ? "" : ",", journal.partials[i]);
    }
  }
  out += R"(],"placed":[)";
  if (kept) {
    encodeSection(kept->placed, journal.placed, out, appendPlaced);
  } else {
    for (std::size_t i = 0; i < journal.placed.size(); ++i) {
      if (i > 0) out += ',';
      appendPlaced(out, journal.placed[i]);
    }
  }
  out += R"(],"finished":)";
  out += journal.finished ? "true" : "false";
  // Maps of texts, left out when empty (as the general writer's omitWhenEmpty does).
  const auto members = [&out](const std::map<std::string, std::string>& map) {
    bool first = true;
    for (const auto& [name, value] : map) {
      if (!first) out += ',';
      first = false;
      appendMember(out, name, value);
    }
  };
  if (!journal.drives.empty()) {
    out += R"(,"drives":{)";
    members(journal.drives);
    out += '}';
  }
  if (!journal.made.empty()) {
    out += R"(,"made":{)";
    if (kept) {
      encodeSection(kept->made, journal.made, out,
                    [](std::string& text, const std::pair<const std::string, std::string>& made) {
                      appendMember(text, made.first, made.second);
                    });
    } else {
      members(journal.made);
    }
    out += '}';
  } else if (kept) {
    kept->made.kept.clear();
  }
  out += '}';
}

}  // namespace

void encodeJobJournal(const JobJournal& journal, std::string& out) {
  encodeJournalWith(journal, out, nullptr);
}

void encodeJobJournal(const JobJournal& journal, std::string& out, JournalTexts& kept) {
  encodeJournalWith(journal, out, &kept);
}

JobJournal decodeJobJournal(std::string_view text) { return jobJournalFromJson(json::parse(text)); }

}  // namespace vessik
