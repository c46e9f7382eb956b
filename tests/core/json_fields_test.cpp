/*
 * Describes a few sample types to the JSON field codecs and checks what they write and read. A
 * codec specialisation lists the fields of a type; encode turns an object into a Value by that
 * list, one of three writers makes text of it, and decode goes the other way or throws a
 * DecodeError with kind, path and text. Most tests start from sampleVisit and change a member or
 * two, so they rely on its values.
 */
#include "engine/core/json_fields.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vessik {

namespace {

enum class Mood { calm, busy };

struct Stop {
  std::string name;
  std::optional<int> minutes;
  bool operator==(const Stop&) const = default;
};

// Holds one member for each form a field can take: plain values, dates, an enum, optionals, nested
// records, lists of lists, and maps with text or number keys. The defaulted comparison lets a
// round trip be checked in one step, and takes in new members by itself.
struct Visit {
  std::string place;
  int count = 0;
  std::int64_t bytes = 0;
  double share = 0;
  bool done = false;
  Date when;
  Date stamped;
  Mood mood = Mood::calm;
  std::vector<Mood> moods;
  std::optional<std::string> note;
  std::optional<Date> left;
  std::vector<Stop> stops;
  std::vector<std::vector<int>> groups;
  std::map<std::string, int> counts;
  std::map<int, std::int64_t> needed;
  std::vector<std::string> extras;
  bool finished = false;
  bool operator==(const Visit&) const = default;
};

// A choice between two cases, one with a payload and one without. Changed is an empty struct so
// that it can still be told apart as a variant alternative.
struct Reason {
  struct Lost {
    std::vector<int> copies;
    bool operator==(const Lost&) const = default;
  };
  struct Changed {
    bool operator==(const Changed&) const = default;
  };
  std::variant<Lost, Changed> value;
  bool operator==(const Reason&) const = default;
};

// The names stand in the order of the enum's values. The first argument is the type's name as it
// appears in the error for an unknown case.
constexpr auto moodNames = json::names<Mood>("Mood", {"calm", "busy"});

}  // namespace

// The unnamed namespace is closed for these specialisations, as a template can be specialised only
// in a namespace that encloses its own. Stop's comes before Visit's, which needs it for its stops.
template <>
inline constexpr auto json::codec<Stop> = json::record(json::field("name", &Stop::name),
                                                       json::field("minutes", &Stop::minutes));

// Fields are encoded in the order listed here. stamped is pinned to seconds since 2001 whatever
// style the caller asks for, while when and left follow the caller. extras is left out when empty;
// finished is always written but may be missing when read.
template <>
inline constexpr auto json::codec<Visit> = json::record(
    json::field("place", &Visit::place), json::field("count", &Visit::count),
    json::field("bytes", &Visit::bytes), json::field("share", &Visit::share),
    json::field("done", &Visit::done), json::field("when", &Visit::when),
    json::field("stamped", &Visit::stamped, json::dateAs(json::DateStyle::secondsSince2001)),
    json::field("mood", &Visit::mood, moodNames),
    json::field("moods", &Visit::moods, json::listOf(moodNames)), json::field("note", &Visit::note),
    json::field("left", &Visit::left), json::field("stops", &Visit::stops),
    json::field("groups", &Visit::groups), json::field("counts", &Visit::counts),
    json::field("needed", &Visit::needed), json::field("extras", &Visit::extras).omitWhenEmpty(),
    json::field("finished", &Visit::finished).orDefault());

// inner codes a Reason as its variant alone, so the JSON has no member called value: the case name
// is the outermost key, as in {"lost":{"copies":[1,2]}}.
template <>
inline constexpr auto json::codec<Reason> =
    json::inner(&Reason::value,
                json::cases<decltype(Reason::value)>(
                    json::alt("lost", json::record(json::field("copies", &Reason::Lost::copies))),
                    json::alt("changed", json::record<Reason::Changed>())));

namespace {

using json::DecodeError;
using json::Value;

// Each member differs from its default, so one lost on the way makes the comparison fail. bytes
// needs more than 32 bits, and 0.5 and 12.5 are exact in binary, so the numbers can be compared
// for equality. The keys 2 and 10 sort differently as numbers and as text.
Visit sampleVisit() {
  Visit v;
  v.place = "a/b";
  v.count = 3;
  v.bytes = 5'000'000'000;
  v.share = 0.5;
  v.done = true;
  v.when = *parseIso8601("2024-05-03T10:15:00Z");
  v.stamped = Date::fromReference(12.5);
  v.mood = Mood::busy;
  v.moods = {Mood::calm, Mood::busy};
  v.note = "hi";
  v.left = *parseIso8601("2024-05-04T00:00:00Z");
  v.stops = {{"x", 4}, {"y", std::nullopt}};
  v.groups = {{1, 2}, {}};
  v.counts = {{"b", 2}, {"a", 1}};
  v.needed = {{2, 20}, {10, 100}};
  v.extras = {"e"};
  v.finished = true;
  return v;
}

TEST(JsonFields, EncodesInFieldOrderAndEachWriterKeepsItsOwnRule) {
  Stop stop{"a/b", 4};
  Value v = json::encode(stop);
  // The compact writer keeps the field order and escapes the slash; the line writer sorts the keys
  // and leaves the slash alone; the pretty writer sorts and escapes.
  EXPECT_EQ(json::writeCompact(v), R"({"name":"a\/b","minutes":4})");
  EXPECT_EQ(json::writeLine(v), R"({"minutes":4,"name":"a/b"})");
  EXPECT_EQ(json::writePretty(v), "{\n  \"minutes\" : 4,\n  \"name\" : \"a\\/b\"\n}");
}

TEST(JsonFields, EveryFormReadsBackWhatItWrote) {
  const Visit visit = sampleVisit();
  for (auto style : {json::DateStyle::iso8601, json::DateStyle::secondsSince2001}) {
    Value v = json::encode(visit, style);
    // Decoding needs the style used for encoding, since a date is text in one and a number in the
    // other.
    EXPECT_EQ(json::decode<Visit>(json::parse(json::writeCompact(v)), {}, style), visit);
    EXPECT_EQ(json::decode<Visit>(json::parse(json::writePretty(v)), {}, style), visit);
    EXPECT_EQ(json::decode<Visit>(json::parse(json::writeLine(v)), {}, style), visit);
  }
  Value v = json::encode(visit, json::DateStyle::iso8601);
  // stamped stays 12.5 although the style is ISO 8601. The second stop has no minutes member at
  // all, not a null, and needed keeps its number order, 2 before 10.
  EXPECT_EQ(json::writeCompact(v),
            R"({"place":"a\/b","count":3,"bytes":5000000000,"share":0.5,"done":true,)"
            R"("when":"2024-05-03T10:15:00Z","stamped":12.5,"mood":"busy","moods":["calm","busy"],)"
            R"("note":"hi","left":"2024-05-04T00:00:00Z","stops":[{"name":"x","minutes":4},)"
            R"({"name":"y"}],"groups":[[1,2],[]],"counts":{"a":1,"b":2},)"
            R"("needed":{"2":20,"10":100},"extras":["e"],"finished":true})");
}

// appendEncoded writes text straight from the fields, without a Value in between, and must match
// encode followed by writeCompact byte for byte.
TEST(JsonFields, TextWrittenFromTheFieldsIsTheCompactWritersText) {
  Visit bare;
  // Mixes what must be escaped (quote, backslash, tab, control characters) with multi-byte
  // characters. The values below add the limits of the integer types and a negative zero, whose
  // sign is easily lost.
  bare.place = "tab\t \"q\" back\\slash \u00e9\u5199 \x01\x1f";
  bare.stops = {{"", std::nullopt}};
  bare.groups = {{}, {-1, std::numeric_limits<int>::max()}};
  bare.bytes = std::numeric_limits<std::int64_t>::min();
  bare.share = -0.0;
  const Visit visits[] = {sampleVisit(), bare, Visit{}};
  for (auto style : {json::DateStyle::iso8601, json::DateStyle::secondsSince2001}) {
    for (const Visit& visit : visits) {
      // Starts with text in it to show that the call appends and doesn't overwrite.
      std::string out = "kept";
      json::appendEncoded(out, visit, style);
      EXPECT_EQ(out, "kept" + json::writeCompact(json::encode(visit, style)));
    }
  }
  // Payload cases are written straight from their case too.
  for (const Reason& reason : {Reason{Reason::Lost{{1, 2}}}, Reason{Reason::Changed{}}}) {
    std::string out;
    json::appendEncoded(out, reason);
    EXPECT_EQ(out, json::writeCompact(json::encode(reason)));
  }
  Visit bad = sampleVisit();
  // A lead byte with nothing after it is not valid UTF-8, so it can't be written as a JSON string,
  // however deep it sits.
  bad.stops[0].name = "\xc3";
  std::string out;
  EXPECT_THROW(json::appendEncoded(out, bad), json::JsonError);
  // Starts afresh, so that the NaN, which JSON has no number for, is the only thing wrong.
  bad = sampleVisit();
  bad.share = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(json::appendEncoded(out, bad), json::JsonError);
}

TEST(JsonFields, AbsentOrNullOptionalsAndDefaultsAndUnknownKeys) {
  Visit visit = sampleVisit();
  visit.note.reset();
  visit.left.reset();
  visit.extras.clear();
  visit.finished = false;
  Value v = json::encode(visit);
  EXPECT_FALSE(v.contains("note"));
  EXPECT_FALSE(v.contains("left"));
  EXPECT_FALSE(v.contains("extras"));  // omitted when empty
  EXPECT_EQ(v["finished"], false);     // written even at its default
  EXPECT_EQ(json::decode<Visit>(v), visit);

  // A null reads like a missing member for the optionals, for the list left out when empty and for
  // the field with a default. A key no field claims, such as surplus, is passed over.
  v["note"] = nullptr;
  v["left"] = nullptr;
  v["extras"] = nullptr;
  v["finished"] = nullptr;
  v["surplus"] = Value::array({1});
  EXPECT_EQ(json::decode<Visit>(v), visit);
  v.erase("finished");
  EXPECT_EQ(json::decode<Visit>(v), visit);
}

// One broken member in an otherwise good Visit, with the three parts of the error it must cause.
struct ErrorCase {
  const char* name;
  const char* key;  // the member to change
  Value value;      // its new value; "<erase>" removes it
  DecodeError::Kind kind;
  json::Path path;
  const char* description;
};

TEST(JsonFields, DecodeErrorsNameTheirKindPathAndText) {
  using K = DecodeError::Kind;
  // The kind depends on what is wrong: 4,000,000,000 is a number but exceeds int, so it is
  // corrupted data and not a type mismatch. List positions enter the path as "Index n" counted
  // from 0, and map keys as themselves. The pinned date expects a number even though the
  // surrounding style is text, so an ISO date is a mismatch there.
  const ErrorCase cases[] = {
      {"missing",
       "place",
       "<erase>",
       K::keyNotFound,
       {"place"},
       "No value associated with key \"place\"."},
      {"null",
       "count",
       nullptr,
       K::valueNotFound,
       {"count"},
       "Expected a value for key \"count\" but found null instead."},
      {"wrong type",
       "done",
       1,
       K::typeMismatch,
       {"done"},
       "Expected to decode Bool but found Int instead at done."},
      {"too big for int",
       "count",
       4'000'000'000,
       K::dataCorrupted,
       {"count"},
       "Parsed JSON number <4000000000> does not fit in Int."},
      {"bad date",
       "when",
       "yesterday",
       K::dataCorrupted,
       {"when"},
       "Expected date string to be ISO8601-formatted."},
      {"unknown case name",
       "mood",
       "sad",
       K::dataCorrupted,
       {"mood"},
       "Cannot initialize Mood from invalid String value sad"},
      {"list element",
       "moods",
       Value::array({"calm", 3}),
       K::typeMismatch,
       {"moods", "Index 1"},
       "Expected to decode String but found Int instead at moods.Index 1."},
      {"nested record",
       "stops",
       Value::array({Value::object({{"minutes", 1}})}),
       K::keyNotFound,
       {"stops", "Index 0", "name"},
       "No value associated with key \"name\"."},
      {"not a list",
       "stops",
       Value::object(),
       K::typeMismatch,
       {"stops"},
       "Expected to decode Array but found Dictionary instead at stops."},
      {"nested list",
       "groups",
       Value::array({Value::array({"x"})}),
       K::typeMismatch,
       {"groups", "Index 0", "Index 0"},
       "Expected to decode Int64 but found String instead at groups.Index 0.Index 0."},
      {"map member",
       "counts",
       Value::object({{"a", "x"}}),
       K::typeMismatch,
       {"counts", "a"},
       "Expected to decode Int64 but found String instead at counts.a."},
      {"not a map",
       "counts",
       Value::array(),
       K::typeMismatch,
       {"counts"},
       "Expected to decode Dictionary but found Array instead at counts."},
      {"number key",
       "needed",
       Value::object({{"two", 1}}),
       K::typeMismatch,
       {"needed", "two"},
       "Expected Int key but found String key instead."},
      {"optional of wrong type",
       "note",
       5,
       K::typeMismatch,
       {"note"},
       "Expected to decode String but found Int instead at note."},
      {"pinned date style",
       "stamped",
       "2024-05-03T10:15:00Z",
       K::typeMismatch,
       {"stamped"},
       "Expected to decode Double but found String instead at stamped."},
  };
  for (const auto& c : cases) {
    Value v = json::encode(sampleVisit());
    // The marker is needed because null is itself a value to test: the null row must reach decode
    // as a null member, not as a missing one.
    if (c.value == "<erase>") {
      v.erase(c.key);
    } else {
      v[c.key] = c.value;
    }
    try {
      json::decode<Visit>(v);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.name;
      EXPECT_EQ(e.codingPath, c.path) << c.name;
      EXPECT_EQ(e.description, c.description) << c.name;
    }
  }
}

TEST(JsonFields, ThePathStartsWhereTheValueSits) {
  try {
    // The second argument is the path that led to this value. It goes in front of the error's own
    // path and also shows in the description, joined by dots.
    json::decode<Stop>(Value::array(), {"stops", "Index 2"});
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.codingPath, (json::Path{"stops", "Index 2"}));
    EXPECT_EQ(e.description,
              "Expected to decode Dictionary but found Array instead at stops.Index 2.");
  }
}

TEST(JsonFields, CasesAreOneMemberNamedByTheCase) {
  const Reason lost{Reason::Lost{{1, 2}}};
  const Reason changed{Reason::Changed{}};
  EXPECT_EQ(json::writeCompact(json::encode(lost)), R"({"lost":{"copies":[1,2]}})");
  EXPECT_EQ(json::writeCompact(json::encode(changed)), R"({"changed":{}})");
  EXPECT_EQ(json::decode<Reason>(json::encode(lost)), lost);
  EXPECT_EQ(json::decode<Reason>(json::encode(changed)), changed);

  struct Bad {
    const char* text;
    DecodeError::Kind kind;
    json::Path path;
  };
  // None, an unknown one or two members fail at the object itself, path r. Once a single known
  // case is found, the path moves on to it: a null or a list there fails at r.changed, and the
  // missing list at r.lost.copies.
  const Bad bad[] = {
      {R"({})", DecodeError::Kind::typeMismatch, {"r"}},
      {R"({"other":{}})", DecodeError::Kind::typeMismatch, {"r"}},
      {R"({"lost":{"copies":[]},"changed":{}})", DecodeError::Kind::typeMismatch, {"r"}},
      {R"({"changed":null})", DecodeError::Kind::valueNotFound, {"r", "changed"}},
      {R"({"changed":[]})", DecodeError::Kind::typeMismatch, {"r", "changed"}},
      {R"({"lost":{}})", DecodeError::Kind::keyNotFound, {"r", "lost", "copies"}},
      {R"([])", DecodeError::Kind::typeMismatch, {"r"}},
  };
  for (const auto& b : bad) {
    try {
      json::decode<Reason>(json::parse(b.text), {"r"});
      ADD_FAILURE() << b.text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, b.kind) << b.text;
      EXPECT_EQ(e.codingPath, b.path) << b.text;
    }
  }
  try {
    // Read without a starting path this time, to check the wording for an object with no case in
    // it.
    json::decode<Reason>(json::parse("{}"));
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.description, "Invalid number of keys found, expected one.");
  }
}

// Writes the name under n and drops the minutes, so only a stop without minutes survives the round
// trip.
Value stopByHand(const Stop& s) { return Value::object({{"n", s.name}}); }
// Hands the path on to Object, so that an error about n can tell where the stop sits.
Stop stopFromHand(const Value& v, const json::Path& path) {
  return Stop{json::Object(v, path).string("n"), std::nullopt};
}

struct Trip {
  std::vector<Stop> stops;
  bool operator==(const Trip&) const = default;
};

TEST(JsonFields, ViaCodesATypeByHand) {
  // The codec is a local value here, not a specialisation for Trip, so the test calls its encode
  // and decode directly. via wraps the two functions above and is used in place of Stop's own
  // codec, which would write name and not n.
  constexpr auto trip = json::record(
      json::field("stops", &Trip::stops, json::listOf(json::via<Stop>(stopByHand, stopFromHand))));
  const Trip t{{{"a", std::nullopt}}};
  Value v = trip.encode(t, json::DateStyle::iso8601);
  EXPECT_EQ(json::writeCompact(v), R"({"stops":[{"n":"a"}]})");
  EXPECT_EQ(trip.decode(v, {}, json::DateStyle::iso8601), t);
}

}  // namespace

}  // namespace vessik
