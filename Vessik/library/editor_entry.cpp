/*
 * Answers which desktop entry opens a type and what command that entry gives for a file. The
 * folder lists come from the environment; defaultEntryFor searches them, first through the
 * mimeapps.list defaults and then by scanning the entries themselves, and entryCommand reads the
 * chosen entry's Exec line for execCommand to split and fill in. Both kinds of file are read by
 * the same small group and key reader, and nothing is cached, so each call sees the files as they
 * are then.
 */
#include "Vessik/library/editor_entry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/file_url.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

// The result's order is its preference: the single folder from one or HOME, then the list from
// many. Without a usable value and without HOME the first folder is simply left out.
std::vector<fs::path> envFolders(const char* one, const char* fallbackOne, const char* many,
                                 std::vector<fs::path> fallbackMany) {
  std::vector<fs::path> out;
  const char* home = std::getenv("HOME");
  // A relative value counts as unset and falls back to the folder under HOME.
  if (const char* value = std::getenv(one); value && *value == '/')
    out.emplace_back(value);
  else if (home && *home)
    out.push_back(fs::path(home) / fallbackOne);
  const char* list = std::getenv(many);
  // An empty variable counts as unset. A list that is set replaces the fallbacks entirely, even
  // when none of its entries is absolute.
  if (!list || !*list) {
    out.insert(out.end(), fallbackMany.begin(), fallbackMany.end());
    return out;
  }
  std::stringstream parts{std::string(list)};
  std::string part;
  // Relative entries are invalid in these lists and are ignored.
  while (std::getline(parts, part, ':'))
    if (!part.empty() && part.front() == '/') out.emplace_back(part);
  return out;
}

// Carriage returns are trimmed too, so lines ending in CR LF compare equal to plain ones.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

/// The value of key in the group of a desktop-style file ("[Desktop Entry]", "[Default
/// Applications]"); none when absent.
std::optional<std::string> groupValue(const fs::path& file, std::string_view group,
                                      std::string_view key) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Any other header ends the group, so a key of the same name in a later group is not taken.
      inGroup = text == fmt::format("[{}]", group);
      continue;
    }
    if (!inGroup) continue;
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    // The first match wins, and only the first "=" splits the line, so a value may itself contain
    // "=".
    if (trimmed(std::string_view(text).substr(0, eq)) == key)
      return trimmed(std::string_view(text).substr(eq + 1));
  }
  return std::nullopt;
}

std::vector<std::string> semicolonList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Empty items are skipped, so a closing semicolon adds nothing: "a;;b;" gives a and b. The bound
  // includes the end of the text, where find returns npos and ends the loop.
  while (start <= text.size()) {
    const auto end = text.find(';', start);
    const std::string item = trimmed(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!item.empty()) out.push_back(item);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

/// The file of a desktop file id in the data folders: "a-b.desktop" may lie at "a/b.desktop".
std::optional<fs::path> entryFile(const std::string& id, const std::vector<fs::path>& dataFolders) {
  // An id is a file name, never a path of its own.
  if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return {};
  std::error_code error;
  // Both spellings are tried in one data folder before the next, so the more preferred folder wins
  // even with the nested form.
  for (const fs::path& data : dataFolders) {
    const fs::path applications = data / "applications";
    if (fs::is_regular_file(applications / id, error)) return applications / id;
    std::string nested = id;
    std::replace(nested.begin(), nested.end(), '-', '/');
    if (nested != id && fs::is_regular_file(applications / nested, error))
      return applications / nested;
  }
  return std::nullopt;
}

/// The general escapes of a string value: \s \n \t \r \\.
std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      // An unknown escape keeps its backslash, which leaves sequences such as \" for execCommand's
      // quoting to read.
      default:
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

}  // namespace

std::vector<fs::path> xdgDataFolders() {
  return envFolders("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS",
                    {"/usr/local/share", "/usr/share"});
}

std::vector<fs::path> xdgConfigFolders() {
  return envFolders("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", {"/etc/xdg"});
}

std::optional<fs::path> defaultEntryFor(std::string_view type,
                                        const std::vector<fs::path>& dataFolders,
                                        const std::vector<fs::path>& configFolders) {
  // The order of this list decides which default wins: the config folders' lists come before those
  // of the data folders.
  std::vector<fs::path> lists;
  for (const fs::path& config : configFolders) lists.push_back(config / "mimeapps.list");
  for (const fs::path& data : dataFolders) lists.push_back(data / "applications" / "mimeapps.list");
  for (const fs::path& list : lists) {
    const auto ids = groupValue(list, "Default Applications", type);
    if (!ids) continue;
    // An id whose file is not found is passed over, and the search goes on to the next id and then
    // to the next list.
    for (const std::string& id : semicolonList(*ids))
      if (auto file = entryFile(id, dataFolders)) return file;
  }
  for (const fs::path& data : dataFolders) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(data / "applications", error), end;
         !error && it != end; it.increment(error))
      if (it->path().extension() == ".desktop" && it->is_regular_file(error))
        entries.push_back(it->path());
    // Directory iteration has no set order; sorting makes the choice among several matching
    // entries repeatable.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      if (groupValue(entry, "Desktop Entry", "Hidden") == "true") continue;
      const auto types = groupValue(entry, "Desktop Entry", "MimeType");
      if (!types) continue;
      const auto listed = semicolonList(*types);
      if (std::find(listed.begin(), listed.end(), type) != listed.end()) return entry;
    }
  }
  return std::nullopt;
}

std::optional<Command> execCommand(std::string_view exec, const fs::path& file) {
  // Split into arguments: blanks separate, double quotes group, and inside quotes a backslash
  // escapes the next character. No shell ever sees the result.
  struct Word {
    std::string text;
    bool quoted = false;
  };
  std::vector<Word> words;
  // Escapes are undone before the quotes are read, so a literal backslash inside quotes is written
  // as four: the first pass leaves two and the quoting pass one. It also means that \s outside
  // quotes separates arguments.
  const std::string line = unescaped(exec);
  // Empty means that no argument has begun, which differs from an argument with no text: an
  // opening quote starts one, so "" survives as an empty argument. Quoted and bare parts that
  // touch join into one word.
  std::optional<Word> word;
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else if (c == '\\' && i + 1 < line.size()) {
        word->text += line[++i];
      } else {
        word->text += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (word) words.push_back(std::move(*word));
      word.reset();
    } else if (c == '"') {
      if (!word) word = Word{};
      word->quoted = true;
      inQuotes = true;
    } else {
      if (!word) word = Word{};
      word->text += c;
    }
  }
  // An unclosed quote makes the whole line unusable.
  if (inQuotes) return std::nullopt;
  if (word) words.push_back(std::move(*word));

  std::vector<std::string> out;
  // Codes are filled in after the split, so a path with blanks stays one argument: player %f with
  // /a b.fcpxml gives player and "/a b.fcpxml".
  for (const Word& w : words) {
    std::string text;
    bool dropped = false;
    for (std::size_t i = 0; i < w.text.size(); ++i) {
      // A lone % at the end of a word is kept as it is.
      if (w.text[i] != '%' || i + 1 == w.text.size()) {
        text += w.text[i];
        continue;
      }
      switch (w.text[++i]) {
        case 'f':
        case 'F':
          text += file.string();
          break;
        case 'u':
        case 'U':
          text += fileURLString(file);
          break;
        case '%':
          text += '%';
          break;
        default:
          dropped = true;
      }
    }
    // A bare %i leaves no argument, while --name=%c stays as --name= and a quoted "%i" stays as an
    // empty argument.
    if (dropped && text.empty() && !w.quoted) continue;
    out.push_back(std::move(text));
  }
  // The first word is the program, so an empty one, as from a quoted "", gives no command.
  if (out.empty() || out.front().empty()) return std::nullopt;
  Command command{out.front(), {out.begin() + 1, out.end()}};
  return command;
}

std::optional<Command> entryCommand(const fs::path& entry, const fs::path& file) {
  const auto exec = groupValue(entry, "Desktop Entry", "Exec");
  if (!exec) return std::nullopt;
  return execCommand(*exec, file);
}

}  // namespace vessik::app
