/*
 * Puts the difference between two compared drives into words, from the rules and from a language
 * model. Facts are encoded to and decoded from JSON; rulesText joins each drive's sentence() from
 * the facts alone, while prompt gives a model one factLine per drive. A model's reply should go
 * through cleanWords first and checkWords second, since the check looks for names and labels as
 * the facts spell them. folderLabel serves all of these steps, so a folder has the same label in
 * the rules' sentence, the prompt and the check. Both sentence() and factLine() take the first
 * entry of missingFolders as the biggest.
 */
#include "assistant/mirror_facts.hpp"

#include <cmath>
#include <set>

#include "assistant/agent_guard.hpp"
#include "assistant/agent_words.hpp"
#include "assistant/sentences.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik {

// Explicit specializations have to be declared before the first use that would instantiate the
// template, so all three codecs stand above toJson and mirrorFactsFromJson.
template <>
inline constexpr auto json::codec<agent::MirrorFacts::Folder> =
    json::record(json::field("path", &agent::MirrorFacts::Folder::path),
                 json::field("files", &agent::MirrorFacts::Folder::files),
                 json::field("bytes", &agent::MirrorFacts::Folder::bytes));

template <>
inline constexpr auto json::codec<agent::MirrorFacts::Drive> = [] {
  using D = agent::MirrorFacts::Drive;
  // missingFolderCount is stored beside the folder list because the list may be shorter than the
  // real number of folders; it can't be worked out again from the list after decoding.
  return json::record(
      json::field("name", &D::name), json::field("files", &D::files),
      json::field("bytes", &D::bytes), json::field("missingFiles", &D::missingFiles),
      json::field("missingBytes", &D::missingBytes),
      json::field("missingFolders", &D::missingFolders), json::field("leftAlone", &D::leftAlone),
      json::field("missingFolderCount", &D::missingFolderCount));
}();

template <>
inline constexpr auto json::codec<agent::MirrorFacts> =
    json::record(json::field("drives", &agent::MirrorFacts::drives));

namespace agent {

json::Value toJson(const MirrorFacts& facts) { return json::encode(facts); }
MirrorFacts mirrorFactsFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorFacts>(value, path);
}

namespace {

// Cuts at any one character of separators and drops empty pieces, so "/a//b/" cut at "/" gives "a"
// and "b". Text with nothing but separators gives an empty list, which callers must allow for
// before they call back().
std::vector<std::string> splitAt(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      if (!current.empty()) out.push_back(std::move(current));
      // The move above leaves current in an unspecified state, so it is cleared before the next
      // piece is gathered.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

bool isMonth(const std::string& word) {
  static const std::set<std::string> months{"january",   "february", "march",    "april",
                                            "may",       "june",     "july",     "august",
                                            "september", "october",  "november", "december"};
  return months.count(lowercased(word)) > 0;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // find would match an empty text at every position and the loop would never end.
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Steps over the text just put in, so a replacement that contains from is not replaced again.
    at += to.size();
  }
}

/// Every case-insensitive occurrence of name in text replaced.
std::string replaceIgnoringCase(const std::string& text, const std::string& name,
                                const std::string& with) {
  // \Q and \E make the name literal, so a dot or bracket in it has no regex meaning. The matches
  // are taken from the untouched text, and each spelling found, such as "ALPHA" and "Alpha", is
  // then replaced exactly.
  auto regex = Regex::make("\\Q" + name + "\\E", /*ignoreCase=*/true);
  if (!regex || name.empty()) return text;
  std::string out = text;
  for (const auto& match : regex->allMatches(text)) replaceAll(out, match, with);
  return out;
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
  return lowercased(text).find(lowercased(part)) != std::string::npos;
}

std::string upperFirst(const std::string& name) {
  if (name.empty()) return name;
  // The first character's length in UTF-8.
  std::size_t length = 1;
  // The lead byte tells how many bytes the first character takes: 0xC3, which begins "é", gives 2.
  // Upper-casing a lone byte of it would break the character. The std::min below keeps substr from
  // throwing when a name ends in the middle of a character.
  const auto lead = static_cast<unsigned char>(name[0]);
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  return uppercased(name.substr(0, length)) + name.substr(std::min(length, name.size()));
}

bool startsLowerCase(const std::string& name) {
  if (name.empty()) return false;
  const std::string first = name.substr(0, 1);
  // The second test leaves out characters without case: "2" equals its own lower case but also its
  // upper case, so a name such as "2TB" gives false.
  return lowercased(first) == first && uppercased(first) != first;
}

}  // namespace

// The count must read this->missingFolders: the parameter of the same name has been moved from by
// then. It also relies on missingFolders being declared before missingFolderCount, because members
// are initialized in that order.
MirrorFacts::Drive::Drive(std::string name, int files, std::int64_t bytes, int missingFiles,
                          std::int64_t missingBytes, std::vector<Folder> missingFolders,
                          std::vector<std::string> leftAlone, std::optional<int> missingFolderCount)
    : name(std::move(name)),
      files(files),
      bytes(bytes),
      missingFiles(missingFiles),
      missingBytes(missingBytes),
      missingFolders(std::move(missingFolders)),
      leftAlone(std::move(leftAlone)),
      missingFolderCount(
          missingFolderCount.value_or(static_cast<int>(this->missingFolders.size()))) {}

std::string MirrorFacts::folderLabel(const std::string& path) {
  const auto parts = splitAt(path, "/");
  // An empty path, or one made only of slashes, comes back unchanged; sentence() depends on ""
  // staying "" for the top level.
  if (parts.empty()) return path;
  if (parts.size() >= 2 && parts[0].size() == 4 &&
      parts[0].find_first_not_of("0123456789") == std::string::npos) {
    // "2024/2024-06-June" splits into "2024", "06" and "June", and the last piece with the year
    // gives "June 2024". Deeper components are ignored in this case, so "2024/2024-06-June/Raw"
    // has the same label. "2024/Iceland" has no month and falls through to "Iceland".
    const auto pieces = splitAt(parts[1], "-");
    if (!pieces.empty() && isMonth(pieces.back())) return pieces.back() + " " + parts[0];
  }
  return parts.back();
}

// Picks the strongest wording the counts allow, so the order of the tests matters: one folder
// gives "all", over half gives "most", a tie for first place gives "spread across", and the rest
// name the leading folder with its count.
std::optional<std::string> MirrorFacts::Drive::sentence() const {
  if (missingFiles <= 0) return std::nullopt;
  const std::string count =
      missingFiles == 1 ? std::string("1 file") : groupedInteger(missingFiles) + " files";
  std::string s = name + " is missing " + count + " (" + AgentWords::size(missingBytes) + ")";
  if (missingFolders.empty()) return s + ".";
  const Folder& f = missingFolders.front();
  const std::string label = folderLabel(f.path);
  const std::string where = label.empty() ? "at the top of the other drive" : "in " + label;
  if (missingFolderCount <= 1) return s + ", all " + where + ".";
  // Strictly over half: 60 of 100 files gives 120 > 100 and "most", while 50 of 100 does not. The
  // doubling is done in 64 bits so that a large count can't overflow an int.
  if (2 * static_cast<std::int64_t>(f.files) > missingFiles) return s + ", most " + where + ".";
  if (missingFolders.size() >= 2 && missingFolders[1].files == f.files) {
    return s + ", spread across " + std::to_string(missingFolderCount) + " folders.";
  }
  return s + " across " + std::to_string(missingFolderCount) + " folders; the most are " + where +
         " (" + groupedInteger(f.files) + ").";
}

std::string MirrorFacts::Drive::factLine() const {
  if (missingFiles < 1) return "Drive " + name + ": missing nothing";
  std::string line = "Drive " + name + ": missing " + groupedInteger(missingFiles) + " files (" +
                     AgentWords::size(missingBytes) + ") in " + std::to_string(missingFolderCount) +
                     " folders";
  if (!missingFolders.empty()) {
    const Folder& f = missingFolders.front();
    // missingFiles is at least 1 here, so the division is defined. 200 of 900 files gives 22.2,
    // written as 22%.
    const long long percent = std::llround(static_cast<double>(f.files) / missingFiles * 100.0);
    line += "; biggest folder " + folderLabel(f.path) + ": " + groupedInteger(f.files) +
            " files (" + std::to_string(percent) + "% of them)";
  }
  return line;
}

// A drive with nothing missing adds no sentence. When no drive adds one, an empty list of drives
// included, the fixed sentence is returned.
std::string MirrorFacts::rulesText() const {
  std::string text;
  for (const auto& d : drives) {
    if (auto s = d.sentence()) text += (text.empty() ? "" : " ") + *s;
  }
  return text.empty() ? "Both drives already hold the same files." : text;
}

std::string MirrorFacts::prompt() const {
  // The example facts have the form that factLine writes, so a change to one needs the same change
  // in the other. Alpha, with 100 of 120 files in one folder, shows the "mostly" form;
  // beta-backup, with 200 of 900, shows "the most are in" and a name that keeps its small first
  // letter.
  std::string out =
      "Task: write at most two short sentences, as Vessik, saying what each drive is missing "
      "from the other, so the user knows what will be copied. One sentence per drive that's "
      "missing something. Write each drive's name exactly as given, letter for letter. Name the "
      "biggest folder as given. Say \"mostly\" only when the biggest folder is over 50% of them; "
      "otherwise say \"the most are in\" it. Quote counts and sizes exactly as written below. "
      "Don't list every folder, don't repeat yourself, don't mention libraries, and never say "
      "anything is deleted, moved or replaced.\n"
      "Example facts:\n"
      "Drive Alpha: missing 120 files (3.1 GB) in 2 folders; biggest folder June 2024: 100 files "
      "(83% of them)\n"
      "Drive beta-backup: missing 900 files (40 GB) in 30 folders; biggest folder Iceland: 200 "
      "files (22% of them)\n"
      "Example answer: Alpha is missing 120 files (3.1 GB), mostly from June 2024. beta-backup is "
      "missing 900 files (40 GB) across 30 folders; the most are in Iceland.\n"
      "Facts:\n";
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (i > 0) out += "\n";
    out += drives[i].factLine();
  }
  return out;
}

std::string MirrorFacts::cleanWords(const std::string& raw) const {
  std::string text(trimWhitespace(raw));
  for (const auto& d : drives) {
    for (const auto& f : d.missingFolders) {
      // A path without a slash is already its own label, so only longer paths need replacing.
      if (f.path.find('/') != std::string::npos) replaceAll(text, f.path, folderLabel(f.path));
    }
  }
  for (const auto& d : drives) {
    // A model may capitalize a name at the start of a sentence; "Beta-backup" is turned back into
    // "beta-backup" here, before checkWords looks at the spelling.
    if (startsLowerCase(d.name)) replaceAll(text, upperFirst(d.name), d.name);
  }
  return text;
}

// Gathers the numbers and names the facts allow, applies the checks special to drives, and leaves
// the rest to AgentGuard. The first failure is returned as the reason.
std::optional<std::string> MirrorFacts::checkWords(const std::string& text) const {
  std::set<double> numbers{1, 2};
  std::set<std::string> names(AgentGuard::alwaysNames().begin(), AgentGuard::alwaysNames().end());
  for (const auto& d : drives) {
    numbers.insert({static_cast<double>(d.files), static_cast<double>(d.missingFiles),
                    static_cast<double>(d.missingFolderCount)});
    if (!d.name.empty()) names.insert(d.name);
    // The single words of a name are allowed as well as the whole, so part of a drive's or
    // folder's name is not taken for an invented one.
    for (auto& p : splitAt(d.name, " ")) names.insert(p);
    for (const auto& f : d.missingFolders) {
      numbers.insert(f.files);
      for (auto& p : splitAt(f.path, "/- _")) names.insert(p);
      const std::string label = folderLabel(f.path);
      if (!label.empty()) names.insert(label);
      for (auto& p : splitAt(label, " ")) names.insert(p);
    }
    for (const auto& item : d.leftAlone) {
      for (auto& p : splitAt(item, " .")) names.insert(p);
    }
  }
  // Sizes are allowed in the rounded form shown to the model: for "3.1 GB" the number to accept is
  // 3.1, not the count of bytes.
  for (const auto& d : drives) {
    for (double n : AgentGuard::numbers(AgentWords::size(d.bytes))) numbers.insert(n);
    for (double n : AgentGuard::numbers(AgentWords::size(d.missingBytes))) numbers.insert(n);
    for (const auto& f : d.missingFolders) {
      for (double n : AgentGuard::numbers(AgentWords::size(f.bytes))) numbers.insert(n);
    }
  }
  // Has to follow the gathering of names: a label such as "June 2024" makes 2024 an allowed
  // number.
  for (const auto& name : names) {
    for (double n : AgentGuard::numbers(name)) numbers.insert(n);
  }

  // Catches a plural after a lone 1, as in "1 files"; in "21 files" there is no word boundary
  // before the 1, so it passes.
  static const std::optional<Regex> oneFiles = Regex::make(R"(\b1 (files|folders)\b)");
  if (oneFiles) {
    if (auto m = oneFiles->firstGroup(text, 0)) return "says \"" + *m + "\"";
  }
  static const std::optional<Regex> most = Regex::make(R"(\bmost(ly)?\b)", /*ignoreCase=*/true);
  const auto sentences = sentencesOf(text);
  for (const auto& d : drives) {
    if (d.missingFiles <= 0) continue;
    if (!containsIgnoringCase(text, d.name)) return "doesn't name " + d.name + " as written";
    // The counterpart of the over-half test in sentence(): with 100 files missing and 50 in the
    // biggest folder, 100 >= 100 holds and "mostly" is refused. Only sentences that name this
    // drive are looked at, and "the most" is let through because it claims no majority.
    if (!d.missingFolders.empty() &&
        static_cast<std::int64_t>(d.missingFiles) >= 2LL * d.missingFolders.front().files) {
      for (const auto& s : sentences) {
        if (containsIgnoringCase(s, d.name) && most && most->found(s) &&
            !containsIgnoringCase(s, "the most")) {
          return "says \"mostly\" for " + d.name + ", whose biggest folder holds under half";
        }
      }
    }
  }
  std::vector<std::string> driveNames;
  for (const auto& d : drives) driveNames.push_back(d.name);
  // Must see the text before the names are replaced below, or there would be no spelling left to
  // check.
  if (auto reason = AgentGuard::checkSpelling(text, driveNames)) return reason;

  std::string replaced = text;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    // Each drive's name gives way to Drive1, Drive2 and so on, so checkText doesn't judge the
    // words and digits inside a name as part of the prose. The new words join the allowed names
    // for the same reason.
    const std::string stand = "Drive" + std::to_string(i + 1);
    replaced = replaceIgnoringCase(replaced, drives[i].name, stand);
    names.insert(stand);
  }
  numbers.insert({1, 2});
  return AgentGuard::checkText(replaced, 360, numbers, names, std::nullopt, {});
}

}  // namespace agent
}  // namespace vessik
