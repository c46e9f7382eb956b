#pragma once
// The one JSON module: values are nlohmann ordered_json; this code decides the text form.
//
// Three writers:
//   writePretty  - indented, keys sorted by UTF-8 bytes, "/" written as "\/"
//                  (writePrettyPlainSlash: "/" as is, for files whose own rule says so)
//   writeCompact - no whitespace, keys in insertion order, "/" written as "\/"
//   writeLine    - no whitespace, keys sorted, "/" as is
// Every writer throws JsonError when a string is not valid UTF-8: such text cannot be stored.
//
// Strict reading goes through Object: a missing required key or a wrong type throws DecodeError;
// optional keys read as absent when missing or null; unknown keys are ignored.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"

namespace vessik::json {

using Value = nlohmann::ordered_json;

/// A string that cannot be written as JSON (not valid UTF-8).
struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Why a value could not be decoded. what() is the description.
struct DecodeError : std::runtime_error {
  enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
  DecodeError(Kind kind, std::vector<std::string> codingPath, std::string description);
  Kind kind;
  std::vector<std::string> codingPath;
  std::string description;
};

std::string writePretty(const Value& value);
/// writePretty with "/" written as is, for files whose own rule says so ("collections.json").
std::string writePrettyPlainSlash(const Value& value);
std::string writeCompact(const Value& value);
std::string writeLine(const Value& value);
/// Appends text as a JSON string literal exactly as the writers write it ("/" as "\\/" when
/// escapeSlash), for code that writes a large file's fixed layout without building a Value.
/// Throws JsonError when text is not valid UTF-8.
void appendString(std::string& out, std::string_view text, bool escapeSlash);
/// Appends a number exactly as the writers write it ("0.0", "12.5", "1e+20"). Throws JsonError
/// when it is not finite.
void appendNumber(std::string& out, double number);
/// Appends the text writeCompact(value) returns, for a line built in a buffer kept between lines.
void appendCompact(std::string& out, const Value& value);

/// The deepest nesting of arrays and objects a document may have; every file the system writes
/// stays far below it. Deeper text is refused before parsing, so no walk over a parsed value
/// (copying, converting, writing) can run out of stack.
inline constexpr int maxDepth = 128;

/// True when text nests arrays and objects deeper than depth (strings are skipped).
bool nestsDeeperThan(std::string_view text, int depth);

/// Parses one JSON document. Throws DecodeError(dataCorrupted, "The given data was not valid
/// JSON.") for text that is not JSON or nests deeper than maxDepth.
Value parse(std::string_view text);
/// Like parse, for documents with objects of many thousands of members (a drive index): parse
/// takes time quadratic in the members of one object, this n log n. Members come back in key
/// order, not document order; of a key given twice the last value wins.
Value parseUnordered(std::string_view text);
/// Appends a member to an object without looking for an existing one of that key (that search is
/// linear). The caller guarantees the key is new. object must be an object.
void appendMember(Value& object, std::string key, Value member);

/// How a record's dates are written: ISO 8601 whole seconds (pretty files) or seconds since 2001.
enum class DateStyle { iso8601, secondsSince2001 };

Value dateValue(Date date, DateStyle style);

/// The JSON kind named the way decode errors name it ("String", "Int", "Bool", ...).
std::string kindName(const Value& value);

using Path = std::vector<std::string>;

/// A strict view of one JSON object while decoding. Never outlives the value it reads.
class Object {
 public:
  /// Throws typeMismatch when value is not an object.
  Object(const Value& value, Path path = {});

  const Path& path() const { return path_; }
  Path pathTo(std::string_view key) const;
  bool has(std::string_view key) const;  // present and not null

  /// Present and not null, else keyNotFound (missing) or valueNotFound (null).
  const Value& required(std::string_view key) const;
  /// nullptr when missing or null.
  const Value* optional(std::string_view key) const;

  std::string string(std::string_view key) const;
  std::int64_t int64(std::string_view key) const;
  int integer(std::string_view key) const;
  double number(std::string_view key) const;
  bool boolean(std::string_view key) const;
  Date date(std::string_view key, DateStyle style) const;
  Object object(std::string_view key) const;
  std::vector<std::string> strings(std::string_view key) const;
  std::vector<int> integers(std::string_view key) const;

  std::optional<std::string> optString(std::string_view key) const;
  std::optional<std::int64_t> optInt64(std::string_view key) const;
  std::optional<int> optInteger(std::string_view key) const;
  std::optional<double> optNumber(std::string_view key) const;
  std::optional<bool> optBoolean(std::string_view key) const;
  std::optional<Date> optDate(std::string_view key, DateStyle style) const;

  /// Decodes each element of a required array with decode(element, elementPath).
  template <class T>
  std::vector<T> array(std::string_view key,
                       const std::function<T(const Value&, const Path&)>& decode) const {
    const Value& list = requireKind(key, Value::value_t::array, "Array");
    std::vector<T> out;
    out.reserve(list.size());
    Path base = pathTo(key);
    for (std::size_t i = 0; i < list.size(); ++i) {
      Path p = base;
      p.push_back("Index " + std::to_string(i));
      out.push_back(decode(list[i], p));
    }
    return out;
  }

 private:
  const Value& requireKind(std::string_view key, Value::value_t kind, const char* name) const;
  const Value* value_;
  Path path_;
};

/// Element decoders for use with Object::array and on their own.
std::string asString(const Value& value, const Path& path);
std::int64_t asInt64(const Value& value, const Path& path);
int asInt(const Value& value, const Path& path);
double asNumber(const Value& value, const Path& path);
bool asBool(const Value& value, const Path& path);
Date asDate(const Value& value, const Path& path, DateStyle style);

[[noreturn]] void throwTypeMismatch(const Path& path, const char* expected, const Value& found);
[[noreturn]] void throwCorrupted(const Path& path, std::string description);
/// keyNotFound (missing) or valueNotFound (null) for key in the object at path.
[[noreturn]] void throwAbsent(const Path& path, std::string_view key, bool missing);

/// Decodes a JSON array with decode(element, elementPath) per element; typeMismatch when value is
/// not an array. For nested lists, which Object::array cannot reach by key.
template <class T, class F>
std::vector<T> asArray(const Value& value, const Path& path, F&& decode) {
  if (!value.is_array()) throwTypeMismatch(path, "Array", value);
  std::vector<T> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    Path p = path;
    p.push_back("Index " + std::to_string(i));
    out.push_back(decode(value[i], p));
  }
  return out;
}

/// Encodes a list with encode(element) per element.
template <class T, class F>
Value arrayOf(const std::vector<T>& list, F&& encode) {
  Value out = Value::array();
  for (const auto& element : list) out.push_back(encode(element));
  return out;
}

}  // namespace vessik::json
