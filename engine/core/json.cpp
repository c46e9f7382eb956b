/*
 * Writes JSON values as text, parses text into values and reads typed members out of them. All
 * writers run through one recursive function steered by a layout. Both parsers check the nesting
 * depth first, parse without exceptions and report bad text as a DecodeError. Object finds a
 * member by key and hands it, with its path, to the matching as-function, which checks the kind
 * and throws an error naming that path.
 */
#include "engine/core/json.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/text.hpp"

namespace vessik::json {

namespace {

// Joins the keys with dots for messages: "a" and "b" give "a.b", and an empty path gives an empty
// string.
std::string joinPath(const Path& path) {
  std::string out;
  for (const auto& p : path) {
    if (!out.empty()) out += '.';
    out += p;
  }
  return out;
}

// The two pretty forms indent and sort their members and differ only in how a slash is written.
// compact keeps the members' own order and escapes slashes; line sorts them and leaves slashes
// plain. Neither of these two adds any white space.
enum class Form { pretty, prettyPlainSlash, compact, line };

// A slash ends a run in every form; writeString then decides whether it gets a backslash.
bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

void writeString(std::string& out, std::string_view s, bool escapeSlash) {
  // The whole text is checked before its opening quote goes out, so a bad string adds nothing of
  // itself to out.
  if (!isValidUtf8(s)) throw JsonError("text is not valid UTF-8");
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // Copy runs of plain characters at once: large files (manifests) are mostly plain text.
    std::size_t run = i;
    while (run < s.size() && !needsEscape(static_cast<unsigned char>(s[run]))) ++run;
    out.append(s.data() + i, run - i);
    if (run == s.size()) break;
    // Steps over the special character at once; the switch below writes it from c.
    i = run + 1;
    unsigned char c = static_cast<unsigned char>(s[run]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += escapeSlash ? "\\/" : "/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Starts a new line with two spaces a level; depth 0 gives the line break alone.
void indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Appends v to out, calling itself for each nested value, so stack use grows with the nesting.
// depth matters only to the pretty forms. Text that is not UTF-8 or a number that is not finite
// throws JsonError, and out then keeps what was written before it.
void write(std::string& out, const Value& v, Form form, int depth) {
  const bool pretty = form == Form::pretty || form == Form::prettyPlainSlash;
  const bool escapeSlash = form == Form::pretty || form == Form::compact;
  switch (v.type()) {
    case Value::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      // Members as (key, value) pairs: looking a key up in an ordered object is a linear search,
      // which made large objects (a drive index) quadratic to write.
      std::vector<std::pair<const std::string*, const Value*>> members;
      members.reserve(v.size());
      // The pointers lead into v itself, which stays unchanged while it is written, so no key or
      // value is copied for the sort.
      for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
      // Sorting by the keys' bytes makes the text independent of the order in which members were
      // added.
      if (form != Form::compact) {
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return *a.first < *b.first; });
      }
      out += '{';
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out += ',';
        first = false;
        if (pretty) indent(out, depth + 1);
        writeString(out, *key, escapeSlash);
        out += pretty ? " : " : ":";
        write(out, *member, form, depth + 1);
      }
      if (pretty) indent(out, depth);
      out += '}';
      return;
    }
    case Value::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ',';
        first = false;
        if (pretty) indent(out, depth + 1);
        write(out, element, form, depth + 1);
      }
      if (pretty) indent(out, depth);
      out += ']';
      return;
    }
    case Value::value_t::string:
      writeString(out, v.get_ref<const std::string&>(), escapeSlash);
      return;
    case Value::value_t::number_float:
      appendNumber(out, v.get<double>());
      return;
    case Value::value_t::discarded:
      out += "null";
      return;
    default:
      // Integers are dumped by the library in their own type, so they never pass through a double.
      out += v.dump();  // null, booleans, integers
  }
}

std::string render(const Value& v, Form form) {
  std::string out;
  write(out, v, form, 0);
  return out;
}

}  // namespace

// The base class is built before the members, so it copies d while the text is still there; only
// then is d moved into description.
DecodeError::DecodeError(Kind k, std::vector<std::string> p, std::string d)
    : std::runtime_error(d), kind(k), codingPath(std::move(p)), description(std::move(d)) {}

std::string writePretty(const Value& value) { return render(value, Form::pretty); }
std::string writePrettyPlainSlash(const Value& value) {
  return render(value, Form::prettyPlainSlash);
}
std::string writeCompact(const Value& value) { return render(value, Form::compact); }
std::string writeLine(const Value& value) { return render(value, Form::line); }
void appendString(std::string& out, std::string_view text, bool escapeSlash) {
  writeString(out, text, escapeSlash);
}

void appendNumber(std::string& out, double number) {
  // JSON has no form for infinity or NaN. The library's own dump would write null, which would
  // lose the number without a word.
  if (!std::isfinite(number)) throw JsonError("number is not finite");
  // The digits Value::dump gives a double, without making a string for them.
  std::array<char, 64> digits;
  // Gives digits that read back as the same double, and keeps a fraction on whole numbers: 1.0 is
  // written as "1.0". The function sits in the library's internal namespace, so an upgrade may
  // move it.
  char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), end);
}

// Adds to text already begun, where writeCompact starts a string of its own.
void appendCompact(std::string& out, const Value& value) { write(out, value, Form::compact, 0); }

// Counts open brackets in one pass without recursion: "[[1]]" is deeper than 1 but not deeper than
// 2. It does not check that brackets pair up or that the text is JSON; that is left to the parser.
bool nestsDeeperThan(std::string_view text, int depth) {
  int level = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the character after a backslash, so an escaped quote does not end the string and
        // brackets behind it are not counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++level > depth) return true;
    } else if (c == ']' || c == '}') {
      // A stray closing bracket may take level below zero; such text is not JSON, and the parser
      // refuses it.
      --level;
    }
  }
  return false;
}

namespace {

// The coding path is empty, since the fault lies with the text as a whole and not with one key.
[[noreturn]] void throwNotJson() {
  throw DecodeError(DecodeError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
}

}  // namespace

Value parse(std::string_view text) {
  // Code that walks a value, such as write and toOrdered, recurses once a level, so the depth is
  // limited before a value exists.
  if (nestsDeeperThan(text, maxDepth)) throwNotJson();
  // With exceptions off, the library marks bad text by returning a discarded value.
  Value v = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) {
    throw DecodeError(DecodeError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
  }
  return v;
}

namespace {

// Rebuilds a value of the library's sorted kind as an ordered one, moving its strings instead of
// copying them. Members come out sorted by key, not in the order of the text.
Value toOrdered(nlohmann::json&& from) {
  if (from.is_object()) {
    Value out = Value::object();
    // Seen as its underlying vector, the object takes new members without the search for an equal
    // key that its own insertion makes. The source is a map, so its keys are already unique.
    auto& members = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
    members.reserve(from.size());
    for (auto it = from.begin(); it != from.end(); ++it) {
      members.emplace_back(it.key(), toOrdered(std::move(it.value())));
    }
    return out;
  }
  if (from.is_array()) {
    Value out = Value::array();
    for (auto& element : from) out.push_back(toOrdered(std::move(element)));
    return out;
  }
  switch (from.type()) {
    case nlohmann::json::value_t::string:
      return std::move(from.get_ref<std::string&>());
    case nlohmann::json::value_t::boolean:
      return from.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return from.get<std::int64_t>();
    // Unsigned numbers stay unsigned, so one above the signed range reaches asInt64 intact and is
    // refused there.
    case nlohmann::json::value_t::number_unsigned:
      return from.get<std::uint64_t>();
    case nlohmann::json::value_t::number_float:
      return from.get<double>();
    default:
      return nullptr;
  }
}

}  // namespace

// Parses large objects faster than parse does: the sorted map finds a key in logarithmic time,
// where the ordered object compares it with each key before it. The price is that the members'
// order in the text is lost.
Value parseUnordered(std::string_view text) {
  if (nestsDeeperThan(text, maxDepth)) throwNotJson();
  auto v = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) {
    throw DecodeError(DecodeError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
  }
  return toOrdered(std::move(v));
}

// Adds at the end without looking for the key, so the caller must know that it is new: a second
// member of the same name would be written out too, while a lookup would find the first. A value
// that is not an object makes get_ref throw.
void appendMember(Value& object, std::string key, Value member) {
  auto& members = static_cast<Value::object_t::Container&>(object.get_ref<Value::object_t&>());
  members.emplace_back(std::move(key), std::move(member));
}

// The text form drops the fraction of a second and the number keeps it. 978307200 seconds since
// 1970 become "2001-01-01T00:00:00Z" or 0.0.
Value dateValue(Date date, DateStyle style) {
  if (style == DateStyle::iso8601) return iso8601(date);
  return date.secondsSinceReference();
}

// The names used in error messages; signed and unsigned integers share one.
std::string kindName(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      return "Dictionary";
    case Value::value_t::array:
      return "Array";
    case Value::value_t::string:
      return "String";
    case Value::value_t::boolean:
      return "Bool";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      return "Int";
    case Value::value_t::number_float:
      return "Double";
    case Value::value_t::null:
      return "null";
    default:
      return "unknown";
  }
}

// Always throws. The number 5 where a string was wanted at a, b reads "Expected to decode String
// but found Int instead at a.b."
void throwTypeMismatch(const Path& path, const char* expected, const Value& found) {
  std::string where = path.empty() ? "" : " at " + joinPath(path);
  throw DecodeError(DecodeError::Kind::typeMismatch, path,
                    std::string("Expected to decode ") + expected + " but found " +
                        kindName(found) + " instead" + where + ".");
}

void throwCorrupted(const Path& path, std::string description) {
  throw DecodeError(DecodeError::Kind::dataCorrupted, path, std::move(description));
}

void throwAbsent(const Path& path, std::string_view key, bool missing) {
  // The error's path ends with the key itself, though there is no value at it. A key that is not
  // there and a key holding null are told apart by kind.
  Path at = path;
  at.emplace_back(key);
  if (missing) {
    throw DecodeError(DecodeError::Kind::keyNotFound, std::move(at),
                      "No value associated with key \"" + std::string(key) + "\".");
  }
  throw DecodeError(
      DecodeError::Kind::valueNotFound, std::move(at),
      "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
}

std::string asString(const Value& v, const Path& path) {
  if (!v.is_string()) throwTypeMismatch(path, "String", v);
  return v.get<std::string>();
}

std::int64_t asInt64(const Value& v, const Path& path) {
  if (v.is_number_integer()) {
    // is_number_integer is true of unsigned numbers as well, so those above INT64_MAX are caught
    // before the signed read would wrap them.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throwCorrupted(path, "Number does not fit in Int64.");
    }
    return v.get<std::int64_t>();
  }
  if (v.is_number_float()) {
    // Integral values written with a fraction part (1.0) are accepted, as the platform reader does.
    double d = v.get<double>();
    // The bound lies just under 2^63, about 9.223e18, so the cast cannot overflow. 3.0 gives 3,
    // while 2.5 fails the floor test and is refused.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
      return static_cast<std::int64_t>(d);
    }
    throwCorrupted(path, "Parsed JSON number <" + v.dump() + "> does not fit in Int64.");
  }
  throwTypeMismatch(path, "Int64", v);
}

int asInt(const Value& v, const Path& path) {
  // Kind and 64-bit range are settled first, so only the narrower range is left to check.
  std::int64_t n = asInt64(v, path);
  if (n < INT32_MIN || n > INT32_MAX) {
    // Int is 64-bit on the platforms this format came from; keep the check honest but wide.
    throwCorrupted(path, "Parsed JSON number <" + v.dump() + "> does not fit in Int.");
  }
  return static_cast<int>(n);
}

double asNumber(const Value& v, const Path& path) {
  // Integers pass too; beyond 2^53 a double may not hold them exactly.
  if (!v.is_number()) throwTypeMismatch(path, "Double", v);
  return v.get<double>();
}

bool asBool(const Value& v, const Path& path) {
  if (!v.is_boolean()) throwTypeMismatch(path, "Bool", v);
  return v.get<bool>();
}

Date asDate(const Value& v, const Path& path, DateStyle style) {
  // The caller's style decides which kind is expected: a date text under the numeric style is a
  // type mismatch, and so is a number under the other.
  if (style == DateStyle::secondsSince2001) {
    if (!v.is_number()) throwTypeMismatch(path, "Double", v);
    return Date::fromReference(v.get<double>());
  }
  if (!v.is_string()) throwTypeMismatch(path, "String", v);
  auto date = parseIso8601(v.get_ref<const std::string&>());
  if (!date) throwCorrupted(path, "Expected date string to be ISO8601-formatted.");
  return *date;
}

// Keeps a pointer to value, not a copy, so value must outlive this object and any made from it.
// The check reads path_, since path has been moved from by then.
Object::Object(const Value& value, Path path) : value_(&value), path_(std::move(path)) {
  if (!value.is_object()) throwTypeMismatch(path_, "Dictionary", value);
}

Path Object::pathTo(std::string_view key) const {
  Path p = path_;
  p.emplace_back(key);
  return p;
}

// A member that holds null counts as not there.
bool Object::has(std::string_view key) const { return optional(key) != nullptr; }

const Value* Object::optional(std::string_view key) const {
  auto it = value_->find(key);
  if (it == value_->end() || it->is_null()) return nullptr;
  // Points into the wrapped value, so it is good only while that value stands unchanged.
  return &*it;
}

const Value& Object::required(std::string_view key) const {
  auto it = value_->find(key);
  // throwAbsent always throws, so the line below sees only a member that was found and is not
  // null.
  if (it == value_->end() || it->is_null()) throwAbsent(path_, key, it == value_->end());
  return *it;
}

const Value& Object::requireKind(std::string_view key, Value::value_t kind,
                                 const char* name) const {
  const Value& v = required(key);
  // Compares the exact kind, with none of the leeway of the as-functions: an integer does not pass
  // as a float here.
  if (v.type() != kind) throwTypeMismatch(pathTo(key), name, v);
  return v;
}

std::string Object::string(std::string_view key) const {
  return asString(required(key), pathTo(key));
}
std::int64_t Object::int64(std::string_view key) const {
  return asInt64(required(key), pathTo(key));
}
int Object::integer(std::string_view key) const { return asInt(required(key), pathTo(key)); }
double Object::number(std::string_view key) const { return asNumber(required(key), pathTo(key)); }
bool Object::boolean(std::string_view key) const { return asBool(required(key), pathTo(key)); }
Date Object::date(std::string_view key, DateStyle style) const {
  return asDate(required(key), pathTo(key), style);
}
// The inner object carries the longer path, so an error within it names the whole way from the
// top.
Object Object::object(std::string_view key) const { return Object(required(key), pathTo(key)); }

std::vector<std::string> Object::strings(std::string_view key) const {
  return array<std::string>(key, asString);
}
std::vector<int> Object::integers(std::string_view key) const { return array<int>(key, asInt); }

// As in the other optional getters below, an absent key or a null gives nullopt, but a value of
// the wrong kind still throws.
std::optional<std::string> Object::optString(std::string_view key) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asString(*v, pathTo(key));
}
std::optional<std::int64_t> Object::optInt64(std::string_view key) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asInt64(*v, pathTo(key));
}
std::optional<int> Object::optInteger(std::string_view key) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asInt(*v, pathTo(key));
}
std::optional<double> Object::optNumber(std::string_view key) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asNumber(*v, pathTo(key));
}
std::optional<bool> Object::optBoolean(std::string_view key) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asBool(*v, pathTo(key));
}
std::optional<Date> Object::optDate(std::string_view key, DateStyle style) const {
  const Value* v = optional(key);
  if (!v) return std::nullopt;
  return asDate(*v, pathTo(key), style);
}

}  // namespace vessik::json
