#pragma once
// Records state their JSON once, as a list of fields; the same list reads and writes them.
//
//   struct Visit {
//     std::string place;
//     int count = 0;
//     Date when;
//     Mood mood = Mood::calm;                // enum class Mood { calm, busy };
//     std::optional<std::string> note;       // absent when missing or null
//     std::vector<Stop> stops;               // Stop has a field list of its own
//   };
//
//   inline constexpr auto moodNames = json::names<Mood>("Mood", {"calm", "busy"});
//   template <>
//   inline constexpr auto json::codec<Visit> = json::record(
//       json::field("place", &Visit::place),
//       json::field("count", &Visit::count),
//       json::field("when", &Visit::when),     // in the call's date style
//       json::field("mood", &Visit::mood, moodNames),
//       json::field("note", &Visit::note),
//       json::field("stops", &Visit::stops));
//
//   json::Value v = json::encode(visit, json::DateStyle::iso8601);
//   Visit back = json::decode<Visit>(v, {}, json::DateStyle::iso8601);
//
// Writing builds the object in field order; each writer then applies its own key order and "/"
// rule (compact keeps field order, pretty and line sort). json::appendEncoded(out, visit, style)
// writes the compact text straight from the fields, the same bytes as
// json::writeCompact(json::encode(visit, style)), for text written often (engine events).
// Reading is strict, with the errors of json::Object: a missing or null required key, a wrong type,
// an unknown enumeration case each throw DecodeError with the coding path ("Index 3" for array
// elements, the key for map members). Unknown keys are ignored.
//
// A field's form follows from its member's type: std::string, bool, int, std::int64_t, double,
// Date (the call's style unless the field pins one with json::dateAs), std::vector<T>,
// std::set<T> (an array), std::map<std::string, T>, std::map<int, T> (keys as decimal strings),
// std::optional<T> (an optional key), and any type with a json::codec of its own. Name the form
// where the type does not say it: json::fileURL for a std::filesystem::path, json::names for
// enumerations, json::listOf / json::mapOf around them, json::cases for a std::variant of payload
// cases ({"case":{...}}), json::via for a type coded by hand.
//
// The json::codec specialization stands at namespace scope (vessik, not an unnamed namespace),
// beside the struct in its header when other records nest it, else in the .cpp that codes it.
// Payload cases, for a struct that wraps its std::variant:
//
//   template <>
//   inline constexpr auto json::codec<Reason> = json::inner(
//       &Reason::value, json::cases<decltype(Reason::value)>(
//                           json::alt("lost", json::record(json::field("copies", &Lost::copies))),
//                           json::alt("changed", json::record<Changed>())));
//   // {"lost":{"copies":[1,2]}}   {"changed":{}}
//
// Presence: a plain member is a required key; a std::optional member is written only when set.
// field(...).orDefault() is always written and reads as the member's default when missing or
// null; field(...).omitWhenEmpty() is written only when not empty and reads as empty when
// missing or null.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/json.hpp"

namespace vessik::json {

/// No form stated for a type.
struct NoForm {};

/// The form of T when a field does not name one. Specialize it for records (json::record),
/// enumerations (json::names), payload cases (json::cases) and hand-made codecs (json::via).
template <class T>
inline constexpr NoForm codec{};

// ---- Forms of plain values -----------------------------------------------------------------
// A form F has `using type`, `Value encode(const type&, DateStyle) const` and
// `type decode(const Value&, const Path&, DateStyle) const`. It may also have
// `void writeCompact(std::string& out, const type&, DateStyle) const`, appending the compact
// text of what encode gives; a form without it is written through encode.

template <class F>
void writeCompactAs(std::string& out, const F& form, const typename F::type& v, DateStyle style);

struct TextForm {
  using type = std::string;
  Value encode(const std::string& v, DateStyle) const { return v; }
  void writeCompact(std::string& out, const std::string& v, DateStyle) const {
    appendString(out, v, true);
  }
  std::string decode(const Value& v, const Path& path, DateStyle) const {
    return asString(v, path);
  }
};

struct BoolForm {
  using type = bool;
  Value encode(bool v, DateStyle) const { return v; }
  void writeCompact(std::string& out, bool v, DateStyle) const { out += v ? "true" : "false"; }
  bool decode(const Value& v, const Path& path, DateStyle) const { return asBool(v, path); }
};

template <class I>
struct IntegerForm {
  static_assert(std::is_same_v<I, int> || std::is_same_v<I, std::int64_t>,
                "integer members are int or std::int64_t");
  using type = I;
  Value encode(I v, DateStyle) const { return v; }
  void writeCompact(std::string& out, I v, DateStyle) const {
    std::array<char, 24> digits;
    out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr);
  }
  I decode(const Value& v, const Path& path, DateStyle) const {
    if constexpr (std::is_same_v<I, int>) {
      return asInt(v, path);
    } else {
      return asInt64(v, path);
    }
  }
};

struct DoubleForm {
  using type = double;
  Value encode(double v, DateStyle) const { return v; }
  void writeCompact(std::string& out, double v, DateStyle) const { appendNumber(out, v); }
  double decode(const Value& v, const Path& path, DateStyle) const { return asNumber(v, path); }
};

/// A date in the call's style, or in the one style pinned (json::dateAs).
struct DateForm {
  using type = Date;
  std::optional<DateStyle> pinned;
  Value encode(Date v, DateStyle style) const { return dateValue(v, pinned.value_or(style)); }
  Date decode(const Value& v, const Path& path, DateStyle style) const {
    return asDate(v, path, pinned.value_or(style));
  }
};

/// A date always written in one style, whatever the call's.
constexpr DateForm dateAs(DateStyle style) { return DateForm{style}; }

/// A path written as its file URL ("file:///media/me/Backup"); reading also takes a plain
/// absolute path. Other text is dataCorrupted: "Invalid URL string.".
struct FileURLForm {
  using type = std::filesystem::path;
  Value encode(const std::filesystem::path& v, DateStyle) const;
  std::filesystem::path decode(const Value& v, const Path& path, DateStyle) const;
};

inline constexpr FileURLForm fileURL{};

/// An enumeration written as its case name. The enumerators must be 0, 1, ... in table order.
/// An unknown name is dataCorrupted: "Cannot initialize <typeName> from invalid String value x".
template <class E, std::size_t N>
struct NamesForm {
  using type = E;
  const char* typeName;
  std::array<const char*, N> list;

  const char* name(E v) const { return list[static_cast<std::size_t>(v)]; }
  std::optional<E> find(std::string_view text) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (text == list[i]) return static_cast<E>(i);
    }
    return std::nullopt;
  }
  Value encode(E v, DateStyle) const { return name(v); }
  void writeCompact(std::string& out, E v, DateStyle) const { appendString(out, name(v), true); }
  E decode(const Value& v, const Path& path, DateStyle) const {
    std::string text = asString(v, path);
    if (auto e = find(text)) return *e;
    throwCorrupted(
        path, std::string("Cannot initialize ") + typeName + " from invalid String value " + text);
  }
};

template <class E, std::size_t N>
constexpr NamesForm<E, N> names(const char* typeName, const char* const (&list)[N]) {
  static_assert(std::is_enum_v<E>);
  NamesForm<E, N> out{typeName, {}};
  for (std::size_t i = 0; i < N; ++i) out.list[i] = list[i];
  return out;
}

// ---- The form a type has when none is named ----------------------------------------------------

template <class T>
constexpr auto formFor();

template <class F>
struct ListForm {
  using type = std::vector<typename F::type>;
  F element;
  Value encode(const type& list, DateStyle style) const {
    Value out = Value::array();
    out.get_ref<Value::array_t&>().reserve(list.size());
    for (const auto& e : list) out.push_back(element.encode(e, style));
    return out;
  }
  void writeCompact(std::string& out, const type& list, DateStyle style) const {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ',';
      writeCompactAs(out, element, list[i], style);
    }
    out += ']';
  }
  type decode(const Value& v, const Path& path, DateStyle style) const {
    if (!v.is_array()) throwTypeMismatch(path, "Array", v);
    type out;
    out.reserve(v.size());
    Path p = path;
    p.emplace_back();
    for (std::size_t i = 0; i < v.size(); ++i) {
      p.back() = "Index " + std::to_string(i);
      out.push_back(element.decode(v[i], p, style));
    }
    return out;
  }
};

template <class F>
constexpr ListForm<F> listOf(F element) {
  return {element};
}

/// A set written as an array in the set's order; reading keeps each element once.
template <class S, class F>
struct SetForm {
  using type = S;
  F element;
  Value encode(const type& set, DateStyle style) const {
    Value out = Value::array();
    for (const auto& e : set) out.push_back(element.encode(e, style));
    return out;
  }
  type decode(const Value& v, const Path& path, DateStyle style) const {
    type out;
    for (auto& e : ListForm<F>{element}.decode(v, path, style)) out.insert(out.end(), std::move(e));
    return out;
  }
};

namespace detail {
/// A map key written as decimal text: an optional sign and digits, nothing else.
std::optional<std::int64_t> decimalKey(std::string_view text);
[[noreturn]] void throwBadKey(const Path& path);
}  // namespace detail

/// A map written as one object; number keys as decimal text. A key that is not a number where a
/// number is expected is a typeMismatch: "Expected Int key but found String key instead.".
template <class K, class F>
struct MapForm {
  static_assert(std::is_same_v<K, std::string> || std::is_same_v<K, int> ||
                    std::is_same_v<K, std::int64_t>,
                "map keys are std::string, int or std::int64_t");
  using type = std::map<K, typename F::type>;
  F element;
  Value encode(const type& map, DateStyle style) const {
    Value out = Value::object();
    for (const auto& [key, value] : map) {
      if constexpr (std::is_same_v<K, std::string>) {
        appendMember(out, key, element.encode(value, style));
      } else {
        appendMember(out, std::to_string(key), element.encode(value, style));
      }
    }
    return out;
  }
  type decode(const Value& v, const Path& path, DateStyle style) const {
    if (!v.is_object()) throwTypeMismatch(path, "Dictionary", v);
    type out;
    Path p = path;
    p.emplace_back();
    for (auto it = v.begin(); it != v.end(); ++it) {
      p.back() = it.key();
      if constexpr (std::is_same_v<K, std::string>) {
        out.insert_or_assign(out.end(), it.key(), element.decode(it.value(), p, style));
      } else {
        auto n = detail::decimalKey(it.key());
        if (!n || *n < std::numeric_limits<K>::min() || *n > std::numeric_limits<K>::max()) {
          detail::throwBadKey(p);
        }
        out.insert_or_assign(static_cast<K>(*n), element.decode(it.value(), p, style));
      }
    }
    return out;
  }
};

template <class K, class F>
constexpr MapForm<K, F> mapOf(F element) {
  return {element};
}

// ---- Records ----------------------------------------------------------------------------------

enum class Presence { required, optional, orDefault, omitWhenEmpty };

template <class T, class M, class F>
struct Field {
  using record = T;
  const char* key;
  M T::*member;
  F form;
  Presence presence;

  /// Always written; reads as the member's default value when missing or null.
  constexpr Field orDefault() const { return {key, member, form, Presence::orDefault}; }
  /// Written only when not empty; reads as empty when missing or null.
  constexpr Field omitWhenEmpty() const { return {key, member, form, Presence::omitWhenEmpty}; }
};

template <class M>
struct OptionalInner {
  using type = M;
  static constexpr bool optional = false;
};
template <class M>
struct OptionalInner<std::optional<M>> {
  using type = M;
  static constexpr bool optional = true;
};

/// A field with the form its member's type gives.
template <class T, class M>
constexpr auto field(const char* key, M T::*member) {
  using Inner = OptionalInner<M>;
  auto form = formFor<typename Inner::type>();
  return Field<T, M, decltype(form)>{key, member, form,
                                     Inner::optional ? Presence::optional : Presence::required};
}

/// A field with a named form (for the member's type, or for the type inside its std::optional).
template <class T, class M, class F>
constexpr auto field(const char* key, M T::*member, F form) {
  using Inner = OptionalInner<M>;
  static_assert(std::is_same_v<typename F::type, typename Inner::type>,
                "the form codes another type than the member's");
  return Field<T, M, F>{key, member, form,
                        Inner::optional ? Presence::optional : Presence::required};
}

template <class T, class... Fs>
struct RecordForm {
  using type = T;
  std::tuple<Fs...> fields;

  Value encode(const T& record, DateStyle style) const {
    Value out = Value::object();
    auto& members = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
    members.reserve(sizeof...(Fs));
    std::apply([&](const auto&... f) { (encodeField(out, record, f, style), ...); }, fields);
    return out;
  }

  void writeCompact(std::string& out, const T& record, DateStyle style) const {
    out += '{';
    writeMembers(out, record, style);
    out += '}';
  }

  /// The members writeCompact writes between the braces, comma-separated; false when the record
  /// has none to write (every field absent or omitted).
  bool writeMembers(std::string& out, const T& record, DateStyle style) const {
    bool any = false;
    std::apply([&](const auto&... f) { (writeField(out, any, record, f, style), ...); }, fields);
    return any;
  }

  T decode(const Value& v, const Path& path, DateStyle style) const {
    if (!v.is_object()) throwTypeMismatch(path, "Dictionary", v);
    T out{};
    Path p = path;
    p.emplace_back();
    std::apply([&](const auto&... f) { (decodeField(v, p, out, f, style), ...); }, fields);
    return out;
  }

 private:
  template <class M, class F>
  static void encodeField(Value& out, const T& record, const Field<T, M, F>& f, DateStyle style) {
    const M& member = record.*f.member;
    if constexpr (OptionalInner<M>::optional) {
      if (member) appendMember(out, f.key, f.form.encode(*member, style));
    } else {
      if constexpr (requires { member.empty(); }) {
        if (f.presence == Presence::omitWhenEmpty && member.empty()) return;
      }
      appendMember(out, f.key, f.form.encode(member, style));
    }
  }

  template <class M, class F>
  static void writeField(std::string& out, bool& any, const T& record, const Field<T, M, F>& f,
                         DateStyle style) {
    const M& member = record.*f.member;
    const auto writeMember = [&](const auto& value) {
      if (any) out += ',';
      any = true;
      appendString(out, f.key, true);
      out += ':';
      writeCompactAs(out, f.form, value, style);
    };
    if constexpr (OptionalInner<M>::optional) {
      if (member) writeMember(*member);
    } else {
      if constexpr (requires { member.empty(); }) {
        if (f.presence == Presence::omitWhenEmpty && member.empty()) return;
      }
      writeMember(member);
    }
  }

  template <class M, class F>
  static void decodeField(const Value& v, Path& p, T& out, const Field<T, M, F>& f,
                          DateStyle style) {
    auto it = v.find(f.key);
    if (it == v.end() || it->is_null()) {
      if (f.presence != Presence::required) return;
      p.pop_back();
      throwAbsent(p, f.key, it == v.end());
    }
    p.back() = f.key;
    out.*f.member = f.form.decode(*it, p, style);
  }
};

/// A record's form from its fields, in the order they are written. record<T>() for none.
template <class T = void, class... Fs>
constexpr auto record(Fs... fields) {
  if constexpr (std::is_void_v<T>) {
    static_assert(sizeof...(Fs) > 0, "a record without fields names its type: record<T>()");
    using R = typename std::tuple_element_t<0, std::tuple<Fs...>>::record;
    static_assert((std::is_same_v<R, typename Fs::record> && ...), "fields of one record");
    return RecordForm<R, Fs...>{{fields...}};
  } else {
    static_assert((std::is_same_v<T, typename Fs::record> && ...), "fields of one record");
    return RecordForm<T, Fs...>{{fields...}};
  }
}

// ---- Payload cases ------------------------------------------------------------------------------

template <class F>
struct Case {
  const char* name;
  F form;
};

/// One case of json::cases: its name and the form of its payload (a record, usually).
template <class F>
constexpr Case<F> alt(const char* name, F form) {
  return {name, form};
}

/// A std::variant written as an object with exactly one member, named by the case, holding the
/// case's payload. An object that names no case, or more than one, is a typeMismatch: "Invalid
/// number of keys found, expected one.".
template <class V, class... Fs>
struct CasesForm {
  using type = V;
  std::tuple<Case<Fs>...> list;

  Value encode(const V& value, DateStyle style) const {
    return encodeAt(value, style, std::index_sequence_for<Fs...>());
  }

  void writeCompact(std::string& out, const V& value, DateStyle style) const {
    writeAt(out, value, style, std::index_sequence_for<Fs...>());
  }

  V decode(const Value& v, const Path& path, DateStyle style) const {
    Object object(v, path);
    const std::array<const char*, sizeof...(Fs)> names =
        std::apply([](const auto&... c) { return std::array{c.name...}; }, list);
    std::size_t found = 0;
    int count = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A key that is present counts even when null: the payload then fails as null.
      if (v.contains(names[i])) {
        found = i;
        ++count;
      }
    }
    if (count != 1) {
      throw DecodeError(DecodeError::Kind::typeMismatch, object.path(),
                        "Invalid number of keys found, expected one.");
    }
    return decodeAt(object, found, style, std::index_sequence_for<Fs...>());
  }

 private:
  template <std::size_t... I>
  Value encodeAt(const V& value, DateStyle style, std::index_sequence<I...>) const {
    Value out = Value::object();
    ((value.index() == I
          ? (void)appendMember(out, std::get<I>(list).name,
                               std::get<I>(list).form.encode(std::get<I>(value), style))
          : (void)0),
     ...);
    return out;
  }

  template <std::size_t... I>
  void writeAt(std::string& out, const V& value, DateStyle style, std::index_sequence<I...>) const {
    const auto write = [&](const auto& c, const auto& payload) {
      out += '{';
      appendString(out, c.name, true);
      out += ':';
      writeCompactAs(out, c.form, payload, style);
      out += '}';
    };
    ((value.index() == I ? write(std::get<I>(list), std::get<I>(value)) : (void)0), ...);
  }

  template <std::size_t... I>
  V decodeAt(const Object& object, std::size_t index, DateStyle style,
             std::index_sequence<I...>) const {
    std::optional<V> out;
    ((index == I ? (void)out.emplace(
                       std::in_place_index<I>,
                       std::get<I>(list).form.decode(object.required(std::get<I>(list).name),
                                                     object.pathTo(std::get<I>(list).name), style))
                 : (void)0),
     ...);
    return std::move(*out);
  }
};

/// The form of a std::variant, one json::alt per alternative in the variant's order.
template <class V, class... Fs>
constexpr CasesForm<V, Fs...> cases(Case<Fs>... list) {
  static_assert(std::variant_size_v<V> == sizeof...(Fs), "one case per alternative");
  static_assert(
      []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::is_same_v<std::variant_alternative_t<I, V>,
                               typename std::tuple_element_t<I, std::tuple<Fs...>>::type> &&
                ...);
      }(std::index_sequence_for<Fs...>()),
      "each case codes its alternative, in the variant's order");
  return {{list...}};
}

// ---- Forms coded through one member, and by hand ---------------------------------------------

/// T written as its one member (a struct that wraps a variant, say).
template <class T, class M, class F>
struct InnerForm {
  using type = T;
  M T::*member;
  F form;
  Value encode(const T& v, DateStyle style) const { return form.encode(v.*member, style); }
  void writeCompact(std::string& out, const T& v, DateStyle style) const {
    writeCompactAs(out, form, v.*member, style);
  }
  T decode(const Value& v, const Path& path, DateStyle style) const {
    T out{};
    out.*member = form.decode(v, path, style);
    return out;
  }
};

template <class T, class M, class F>
constexpr InnerForm<T, M, F> inner(M T::*member, F form) {
  return {member, form};
}

/// A type coded by hand: what a field list cannot say. Each function may take the date style
/// (encode(v, style), decode(value, style, path)) or not (encode(v), decode(value, path)).
template <class V>
struct ViaForm {
  using type = V;
  Value (*encodePlain)(const V&) = nullptr;
  Value (*encodeStyled)(const V&, DateStyle) = nullptr;
  V (*decodePlain)(const Value&, const Path&) = nullptr;
  V (*decodeStyled)(const Value&, DateStyle, const Path&) = nullptr;

  Value encode(const V& v, DateStyle style) const {
    return encodePlain ? encodePlain(v) : encodeStyled(v, style);
  }
  V decode(const Value& v, const Path& path, DateStyle style) const {
    return decodePlain ? decodePlain(v, path) : decodeStyled(v, style, path);
  }
};

template <class V>
constexpr ViaForm<V> via(Value (*encode)(const V&), V (*decode)(const Value&, const Path&)) {
  return {encode, nullptr, decode, nullptr};
}
template <class V>
constexpr ViaForm<V> via(Value (*encode)(const V&, DateStyle),
                         V (*decode)(const Value&, DateStyle, const Path&)) {
  return {nullptr, encode, nullptr, decode};
}

// ---- formFor ----------------------------------------------------------------------------------

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using element = T;
};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C>
struct IsSet<std::set<T, C>> : std::true_type {
  using element = T;
};
template <class T>
struct IsMap : std::false_type {};
template <class K, class T>
struct IsMap<std::map<K, T>> : std::true_type {
  using key = K;
  using element = T;
};
template <class>
inline constexpr bool dependentFalse = false;
}  // namespace detail

template <class T>
constexpr auto formFor() {
  if constexpr (!std::is_same_v<std::remove_cv_t<decltype(codec<T>)>, NoForm>) {
    return codec<T>;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return TextForm{};
  } else if constexpr (std::is_same_v<T, bool>) {
    return BoolForm{};
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::int64_t>) {
    return IntegerForm<T>{};
  } else if constexpr (std::is_same_v<T, double>) {
    return DoubleForm{};
  } else if constexpr (std::is_same_v<T, Date>) {
    return DateForm{};
  } else if constexpr (detail::IsVector<T>::value) {
    return listOf(formFor<typename detail::IsVector<T>::element>());
  } else if constexpr (detail::IsSet<T>::value) {
    auto element = formFor<typename detail::IsSet<T>::element>();
    return SetForm<T, decltype(element)>{element};
  } else if constexpr (detail::IsMap<T>::value) {
    return mapOf<typename detail::IsMap<T>::key>(formFor<typename detail::IsMap<T>::element>());
  } else {
    static_assert(detail::dependentFalse<T>,
                  "no JSON form for this type: give it a json::codec or name the field's form");
  }
}

// ---- Whole values -----------------------------------------------------------------------------

/// The JSON of value, by its json::codec (or the form its type gives).
template <class T>
Value encode(const T& value, DateStyle dates = DateStyle::iso8601) {
  return formFor<T>().encode(value, dates);
}

/// Appends v in form as compact text: form.writeCompact where the form has it, else the text of
/// form.encode. Throws JsonError as the writers do.
template <class F>
void writeCompactAs(std::string& out, const F& form, const typename F::type& v, DateStyle style) {
  if constexpr (requires { form.writeCompact(out, v, style); }) {
    form.writeCompact(out, v, style);
  } else {
    json::appendCompact(out, form.encode(v, style));
  }
}

/// Appends the text writeCompact(encode(value, dates)) returns, written from the fields without
/// building the Value. Throws JsonError as the writers do (text not valid UTF-8, a number not
/// finite); out then holds part of the text.
template <class T>
void appendEncoded(std::string& out, const T& value, DateStyle dates = DateStyle::iso8601) {
  writeCompactAs(out, formFor<T>(), value, dates);
}

/// Reads a T strictly; throws DecodeError. path is where value sits in its document.
template <class T>
T decode(const Value& value, const Path& path = {}, DateStyle dates = DateStyle::iso8601) {
  return formFor<T>().decode(value, path, dates);
}

}  // namespace vessik::json
