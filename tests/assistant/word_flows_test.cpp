/*
 * Tests the flows in which a model may write or name something: camera names, day summaries,
 * mirror summaries and collection names, plus the sentence splitter. Each flow is covered in
 * layers: the facts and their rules text, the check that accepts or refuses the model's words,
 * then the agent running both against a scripted brain. The agent's fallback depends on the flow,
 * being either the rules' text or no name at all. Slow brains are imitated by one that blocks
 * until it is told to stop. The last tests run whole days through the agent and check which
 * summaries are reused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "assistant/brain_race.hpp"
#include "assistant/day_summaries.hpp"
#include "assistant/sentences.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "tests/assistant/facts_fixture.hpp"
#include "tests/assistant/scripted_brain.hpp"

namespace vessik::agent {
namespace {

using test::ScriptedBrain;

/// Waits until the request is stopped, then says so: a brain that never answers in time.
void hangUntilStopped(std::stop_token stop, std::atomic<bool>& ended) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // The predicate never holds, so only a stop request can end this wait. A caller that forgets to
  // stop the token would hang the test, which is what makes the timeout checks meaningful.
  cv.wait(lock, stop, [] { return false; });
  // Set before the throw, so a test can tell that the request really woke up and wasn't just
  // abandoned.
  ended = true;
  throw std::runtime_error("cancelled");
}

// Limits of 50 ms keep the hanging tests short; the value also appears in the expected "no answer
// in 0.05 s".
FlowTimeouts quick() { return FlowTimeouts{0.05, 0.05, 0.05}; }

// ---- sentences ------------------------------------------------------------------------------

TEST(Sentences, EndAfterAMarkAndWhiteSpaceAndAtEveryLineFeed) {
  // A sentence keeps its closing mark and loses the white space after it. A full stop inside a
  // number or abbreviation splits nothing, and a carriage return stays attached to the piece
  // before the line feed.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"One two three. Four five six.", {"One two three.", "Four five six."}},
      {"Wait! Really?  Yes.", {"Wait!", "Really?", "Yes."}},
      {"Boats\nand sea.", {"Boats", "and sea."}},             // a line feed inside
      {"Boats.\u00a0And sea.", {"Boats.", "And sea."}},       // a no-break space
      {"Boats.\u2003\t\n And sea.", {"Boats.", "And sea."}},  // one run, any white space
      {"3.1 GB. e.g.done", {"3.1 GB.", "e.g.done"}},          // no space, no end
      {"Boats\r\nand sea.", {"Boats\r", "and sea."}},         // only the line feed splits
      {"\n\nBoats.\n\n", {"Boats."}},                         // empty pieces dropped
      {"", {}},
  };
  for (const auto& [text, sentences] : cases) EXPECT_EQ(sentencesOf(text), sentences) << text;
}

// ---- camera names --------------------------------------------------------------------------

TEST(CameraNames, Problems) {
  const std::optional<std::string> m4 = std::string("ILCE-7M4");
  // The numbers are compared by value, not by spelling: "IV" and "Mark IV" both count as the 4 in
  // ILCE-7M4, while "III" gives 3 and is refused. The brand must be a word of its own, so "SonyA7"
  // fails. The last row has the right brand and numbers, which leaves length as its only fault.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Sony A7 IV", std::nullopt},
      {"Sony \u03b17 IV", std::nullopt},
      {"Sony Alpha 7 Mark IV", std::nullopt},
      {"", "empty"},
      {"Sony A7 IV (2021)", "has characters a name doesn't"},
      {"Sony A7 IV Full Frame Body", "more than 5 words"},
      {"A7 IV", "doesn't start with Sony"},
      {"SonyA7 IV", "doesn't start with Sony"},
      {"Sony A7 III", "its numbers don't match ILCE-7M4"},
      {"Sony A7 IV Clearly", "says \"clear\""},
      {"Sony AAAAAAAAAAAAAAAAAAAAAAAAAAA7 4", "longer than 32 characters"},
  };
  for (const auto& [name, reason] : cases) {
    EXPECT_EQ(VessikAgent::cameraNameProblem(name, "Sony", m4), reason) << name;
  }
  // "II" matches the 2 after the underscore, and "Z6" matches "Z 6", so the spacing in the
  // camera's own model code doesn't matter.
  EXPECT_EQ(VessikAgent::cameraNameProblem("Nikon Z6 II", "Nikon", std::string("NIKON Z 6_2")),
            std::nullopt);
}

TEST(CameraNames, Flow) {
  EXPECT_EQ(VessikAgent().cameraName(std::string("SONY"), "ILCE-7M4", "Sony"), std::nullopt);
  auto brain = std::make_shared<ScriptedBrain>();
  VessikAgent agent(brain);
  // Models often wrap a name in quotes and end it with a full stop; both are stripped before the
  // name is checked.
  brain->text = " \"Sony A7 IV.\"\n";
  EXPECT_EQ(agent.cameraName(std::string("SONY"), "ILCE-7M4", "Sony"), "Sony A7 IV");
  // Repeating the maker's code is no improvement on what the card already says, so it yields no
  // name.
  brain->text = "Sony ILCE-7M4";
  EXPECT_EQ(agent.cameraName(std::string("SONY"), "ILCE-7M4", "Sony"), std::nullopt);
  brain->text = "\"\"";
  EXPECT_EQ(agent.cameraName(std::string("SONY"), "ILCE-7M4", "Sony"), std::nullopt);
  // A failing brain gives no name and no exception, the same result as having no brain.
  brain->error = std::make_exception_ptr(BrainError(BrainError::Code::unavailable));
  EXPECT_EQ(agent.cameraName(std::string("SONY"), "ILCE-7M4", "Sony"), std::nullopt);
}

// ---- shoot words ---------------------------------------------------------------------------

FileNote note(std::string path, FileNote::Kind kind, std::optional<Date> taken,
              std::vector<std::string> labels = {}) {
  FileNote n(std::move(path), kind, 100, Date{0});
  // Left empty for an undated file, which tests use to check that such files are counted but give
  // no times.
  n.taken = taken;
  for (auto& l : labels) n.labels.push_back({std::move(l), 0.9});
  return n;
}

// 12 photos and 3 clips make the 15 files that the prompt counts labels against. "sand", on 2 of
// them, is there to be left out of the rules' sentence but kept in the prompt.
ShootFacts beachFacts() {
  ShootFacts f;
  f.date = "June 3, 2024";
  f.place = "Lisbon";
  f.photos = 12;
  f.clips = 3;
  f.clipLength = "4.5 min";
  f.cameras = {"Sony A7 IV"};
  f.labels = {{"beach", 12}, {"boat", 9}, {"sea", 8}, {"sand", 2}};
  f.faces = 2;
  f.flagged = 1;
  f.first = "09:12";
  f.last = "18:40";
  return f;
}

TEST(ShootWords, FactsFromAShoot) {
  std::vector<FileNote> notes;
  // 9 hours and 12 minutes after midnight UTC, which has to come back as "09:12".
  const Date morning{test::utc(2024, 6, 3).secondsSince1970 + 9 * 3600 + 12 * 60};
  notes.push_back(note("a.jpg", FileNote::Kind::photo, morning, {"beach", "sea"}));
  // The undated clip adds to the counts but can't set a time, so first and last both come from the
  // one photo.
  notes.push_back(note("b.mp4", FileNote::Kind::clip, std::nullopt, {"beach"}));
  Shoot shoot("2024-06-03", notes);
  ShootFacts f(shoot);
  EXPECT_EQ(f.date, "June 3, 2024");
  EXPECT_EQ(f.photos, 1);
  EXPECT_EQ(f.clips, 1);
  EXPECT_EQ(f.first, "09:12");
  EXPECT_EQ(f.last, "09:12");
  EXPECT_EQ(f.countsSentence(), "1 photo and 1 clip on June 3, 2024.");
  EXPECT_EQ(ShootFacts(Shoot("holiday", notes)).date, "holiday");
  // February 30 has the shape of a date but isn't one, so the folder name is shown unchanged, just
  // like "holiday".
  EXPECT_EQ(ShootFacts(Shoot("2024-02-30", notes)).date, "2024-02-30");
  EXPECT_EQ(shootFactsFromJson(toJson(f)), f);
}

TEST(ShootWords, RulesText) {
  ShootFacts f = beachFacts();
  // Only three labels are named, though the facts hold four. One flagged file takes the singular,
  // and two faces the plural.
  EXPECT_EQ(f.rulesText(),
            "12 photos and 3 clips (4.5 min of video) on June 3, 2024 in Lisbon with Sony A7 IV. "
            "The pictures show beach, boat and sea. 2 faces are in them. 1 file may not be a "
            "keeper.");
  ShootFacts none;
  none.date = "June 3, 2024";
  EXPECT_EQ(none.rulesText(), "No files on June 3, 2024.");
  EXPECT_TRUE(
      endsWith(beachFacts().prompt(),
               "\nWhat's in the pictures: beach (12 of 15 files), boat (9 of 15 files), sea "
               "(8 of 15 files), sand (2 of 15 files)"));
}

TEST(ShootWords, CheckOfTheModelsSentence) {
  const ShootFacts f = beachFacts();
  // Plurals match their label, so "beaches" is backed by "beach". Times of day are checked too:
  // "morning" fits the first shot at 09:12, while "afternoon" is refused although the shoot runs
  // until 18:40. "The pictures show whales." passes as a sentence and fails on its content, so
  // four words can be enough, whereas five without a proper statement are not.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Most of the pictures show beaches and boats.", std::nullopt},
      {"The morning shots show the sea.", std::nullopt},
      {"The afternoon shots show the sea.", "says \"afternoon\", which the tools didn't find"},
      {"Boats everywhere.", "isn't a sentence"},
      {"Beaches and boats under sun.", "isn't a sentence"},
      {"The pictures show whales.", "says \"whales\", which the tools didn't find"},
      {"The pictures show Porto.", "name \"Porto\" isn't in the facts"},
      {"The pictures show 40 boats.", "number 40 isn't in the facts"},
      // A line break ends a sentence: "and boats." alone has two words.
      {"Most of the pictures show beaches\nand boats.", "isn't a sentence"},
      {"The pictures show beaches.\u00a0Boats everywhere.", "isn't a sentence"},
  };
  for (const auto& [text, reason] : cases) EXPECT_EQ(f.checkWords(text), reason) << text;
}

TEST(ShootWords, Flow) {
  const ShootFacts f = beachFacts();
  EXPECT_EQ(VessikAgent().shootWords(f), (AgentAnswer{f.rulesText(), AdviceSource::rules, {}}));

  auto brain = std::make_shared<ScriptedBrain>();
  VessikAgent agent(brain, quick());
  ShootFacts unlabelled = f;
  // Without labels there is nothing for a model to describe, so the rules answer and the brain
  // isn't called.
  unlabelled.labels.clear();
  EXPECT_EQ(agent.shootWords(unlabelled).source, AdviceSource::rules);
  EXPECT_EQ(brain->calls, 0);

  // The missing capital and full stop are repaired before the check. The model's sentence then
  // replaces only the rules' sentence about the pictures; the counts before it and the faces and
  // flagged files after it still come from the facts.
  brain->text = "most of the pictures show beaches and boats";
  AgentAnswer kept = agent.shootWords(f);
  EXPECT_EQ(kept.source, AdviceSource::model);
  EXPECT_EQ(kept.text, f.countsSentence() +
                           " Most of the pictures show beaches and boats. 2 faces are in them. 1 "
                           "file may not be a keeper.");

  // The reason quotes the repaired text, which is why the expected string ends in a full stop that
  // the brain didn't write.
  brain->text = "Boats everywhere";
  EXPECT_EQ(agent.shootWords(f).rejected,
            std::vector<std::string>{"shoot: isn't a sentence. It said: Boats everywhere."});
  // Blank text has its own reason, "empty", and isn't reported as a bad sentence.
  brain->text = "  \n";
  EXPECT_EQ(agent.shootWords(f).rejected, std::vector<std::string>{"shoot: empty. It said: "});
}

TEST(ShootWords, SlowOrFailingBrainGivesTheRulesWithOneReason) {
  const ShootFacts f = beachFacts();
  auto brain = std::make_shared<ScriptedBrain>();
  std::atomic<bool> ended{false};
  // Captures a local flag by reference, which works only because the agent joins the request
  // before it returns.
  brain->wait = [&](std::stop_token stop) { hangUntilStopped(stop, ended); };
  AgentAnswer slow = VessikAgent(brain, quick()).shootWords(f);
  EXPECT_EQ(slow.text, f.rulesText());
  EXPECT_EQ(slow.rejected, std::vector<std::string>{"brain: too slow: no answer in 0.05 s"});
  EXPECT_TRUE(ended);  // the losing request was stopped and joined before the answer came back
  // Whole seconds print without decimals, so the message reads 20 s and not 20.0 s.
  EXPECT_EQ(FlowTimeout(20).what(), std::string("too slow: no answer in 20 s"));

  // The caller's own stop ends the race at once, whatever the time-out.
  std::stop_source stopped;
  // The stop is requested before the call, and the limits are an hour, so this returns quickly
  // only if the caller's token reaches the brain. The reason "cancelled" is the text thrown by the
  // hanging brain, not a timeout message.
  stopped.request_stop();
  ended = false;
  EXPECT_EQ(VessikAgent(brain, FlowTimeouts{3600, 3600, 3600})
                .shootWords(f, stopped.get_token())
                .rejected,
            std::vector<std::string>{"brain: cancelled"});
  EXPECT_TRUE(ended);

  // Cleared first, because the wait runs before the error is thrown and would otherwise block
  // until the timeout again.
  brain->wait = nullptr;
  brain->error = std::make_exception_ptr(BrainError(BrainError::Code::unreadable));
  EXPECT_EQ(VessikAgent(brain, quick()).shootWords(f).rejected,
            std::vector<std::string>{"brain: the answer wasn't the JSON asked for"});
}

// ---- mirror words --------------------------------------------------------------------------

MirrorFacts::Drive alpha(int missing, std::vector<MirrorFacts::Folder> folders,
                         std::optional<int> count = {}) {
  // The missing size is fixed, so each sentence shows 3.1 GB whatever the file count. The optional
  // count lets a drive have more folders than the list holds, as in "across 3 folders" with two
  // listed.
  return MirrorFacts::Drive("Alpha", 2000, 90'000'000'000, missing, 3'100'000'000,
                            std::move(folders), {}, count);
}

TEST(MirrorWords, RulesSentences) {
  using F = MirrorFacts::Folder;
  // The wording depends on the biggest folder's share. 12 of 12 files gives "all in". 21 of 40 is
  // over half and gives "most in". 20 of 40 is exactly half, so it isn't "most": against another
  // 20 it becomes "spread across", and against 15 the folder is named with its count. An empty
  // folder name stands for the top level of the other drive.
  const std::pair<MirrorFacts::Drive, const char*> cases[] = {
      {alpha(1, {}), "Alpha is missing 1 file (3.1 GB)."},
      {alpha(12, {F{"2024/2024-06-June", 12, 1}}),
       "Alpha is missing 12 files (3.1 GB), all in June 2024."},
      {alpha(40, {F{"Iceland", 21, 1}, F{"B", 10, 1}}, 3),
       "Alpha is missing 40 files (3.1 GB), most in Iceland."},
      {alpha(40, {F{"Iceland", 20, 1}, F{"B", 20, 1}}, 3),
       "Alpha is missing 40 files (3.1 GB), spread across 3 folders."},
      {alpha(40, {F{"Iceland", 20, 1}, F{"B", 15, 1}}, 3),
       "Alpha is missing 40 files (3.1 GB) across 3 folders; the most are in Iceland (20)."},
      {alpha(5, {F{"", 5, 1}}),
       "Alpha is missing 5 files (3.1 GB), all at the top of the other drive."},
  };
  for (const auto& [drive, sentence] : cases) EXPECT_EQ(drive.sentence(), sentence) << sentence;
  MirrorFacts same{{alpha(0, {}), alpha(0, {})}};
  EXPECT_EQ(same.rulesText(), "Both drives already hold the same files.");
  EXPECT_EQ(alpha(0, {}).factLine(), "Drive Alpha: missing nothing");
  // The fact line keeps the plural even for one file, while the check further down refuses a model
  // sentence that says "1 files".
  EXPECT_EQ(alpha(1, {}).factLine(), "Drive Alpha: missing 1 files (3.1 GB) in 0 folders");
  // 100 of 120 is 83.3 percent, shown as 83.
  EXPECT_EQ(alpha(120, {F{"2024/2024-06-June", 100, 1}, F{"x", 20, 1}}).factLine(),
            "Drive Alpha: missing 120 files (3.1 GB) in 2 folders; biggest folder June 2024: 100 "
            "files (83% of them)");
  // The label is taken from the last part of the path: a dated month folder becomes month and year
  // with the letter case kept, and other names stay as they are.
  EXPECT_EQ(MirrorFacts::folderLabel("2024/2024-06-june"), "june 2024");
  EXPECT_EQ(MirrorFacts::folderLabel("DCIM/100GOPRO"), "100GOPRO");
  EXPECT_EQ(mirrorFactsFromJson(toJson(same)), same);
}

TEST(MirrorWords, CleanAndCheck) {
  using F = MirrorFacts::Folder;
  // A drive whose biggest folder holds 200 of 900 missing files, well under half, so that "mostly"
  // is false for it but true for Alpha, with 100 of 120.
  MirrorFacts::Drive beta("beta-backup", 10, 1000, 900, 40'000'000'000,
                          {F{"Iceland", 200, 1}, F{"x", 100, 1}}, {}, 30);
  MirrorFacts facts{{alpha(120, {F{"2024/2024-06-June", 100, 1}}, 2), beta}};
  // Cleaning trims the text, restores the drive's own spelling and swaps a folder path for its
  // label, so that small slips don't cost an otherwise good answer.
  EXPECT_EQ(facts.cleanWords(" Beta-backup lacks 2024/2024-06-June. "),
            "beta-backup lacks June 2024.");
  // Claims are judged per sentence and per drive, so "mostly" is tested against the drive its
  // sentence is about. Each drive that lacks files has to be named exactly; "Beta-Backup" passed
  // straight to the check is refused for its capitals.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Alpha is missing 120 files (3.1 GB), mostly from June 2024. beta-backup is missing 900 "
       "files (40 GB) across 30 folders; the most are in Iceland.",
       std::nullopt},
      {"Alpha is missing 120 files.", "doesn't name beta-backup as written"},
      {"Alpha is missing 1 files. beta-backup too.", "says \"1 files\""},
      {"Alpha lacks 120 files. beta-backup lacks 900, mostly in Iceland.",
       "says \"mostly\" for beta-backup, whose biggest folder holds under half"},
      {"Alpha lacks 120 files. Beta-Backup lacks 900.", "spells beta-backup as \"Beta-Backup\""},
      // Alpha's "mostly" is sound; a no-break space still ends its sentence before beta-backup's.
      {"Alpha lacks 120 files, mostly from June 2024.\u00a0beta-backup lacks 900.", std::nullopt},
      {"Alpha lacks 121 files. beta-backup lacks 900.", "number 121 isn't in the facts"},
  };
  for (const auto& [text, reason] : cases) EXPECT_EQ(facts.checkWords(text), reason) << text;
}

TEST(MirrorWords, Flow) {
  MirrorFacts facts{{alpha(12, {{"Iceland", 12, 1}}), alpha(0, {})}};
  // Both entries come from the same helper and share a name, so the second is renamed to let the
  // check tell them apart.
  facts.drives[1].name = "Beta";
  EXPECT_EQ(VessikAgent().mirrorWords(facts),
            (AgentAnswer{facts.rulesText(), AdviceSource::rules, {}}));
  auto brain = std::make_shared<ScriptedBrain>();
  VessikAgent agent(brain, quick());
  brain->text = "Alpha is missing 12 files (3.1 GB), all from Iceland.";
  // Accepted without a word about Beta, because Beta lacks nothing. Alpha does lack files, so the
  // next reply, which names only Beta, is refused.
  EXPECT_EQ(agent.mirrorWords(facts),
            (AgentAnswer{
                "Alpha is missing 12 files (3.1 GB), all from Iceland.", AdviceSource::model, {}}));
  brain->text = "Beta is fine.";
  EXPECT_EQ(agent.mirrorWords(facts).rejected,
            std::vector<std::string>{"mirror: doesn't name Alpha as written"});
  std::atomic<bool> ended{false};
  brain->wait = [&](std::stop_token stop) { hangUntilStopped(stop, ended); };
  EXPECT_EQ(agent.mirrorWords(facts).rejected,
            std::vector<std::string>{"brain: too slow: no answer in 0.05 s"});
  EXPECT_TRUE(ended);
}

// ---- collection names ----------------------------------------------------------------------

TEST(CollectionNames, FactsFromNotes) {
  auto labelled = [](std::string name, std::vector<std::pair<std::string, double>> labels,
                     std::optional<std::string> place = {}) {
    FileNote n(name, FileNote::Kind::photo, 1, Date{0});
    for (auto& [l, s] : labels) n.labels.push_back({l, s});
    n.place = std::move(place);
    return n;
  };
  // Labels count only where their score is high enough: snow at 0.9 and 0.8 counts but 0.2
  // doesn't, while lake counts at 0.9 and 0.5. All three kept labels therefore reach 2, and the
  // tie is listed alphabetically. "outdoor" also appears twice but is left out of the result.
  std::vector<FileNote> notes{
      labelled("Lake Tahoe - 3.jpg", {{"snow", 0.9}, {"outdoor", 0.9}, {"ski", 0.9}}, "Tahoe"),
      labelled("Lake Tahoe_4.jpg", {{"snow", 0.8}, {"outdoor", 0.9}, {"ski", 0.9}}, "Tahoe"),
      labelled("IMG_1234.HEIC", {{"snow", 0.2}, {"lake", 0.9}}, "Reno"),
      labelled("DSC_0042.jpg", {{"lake", 0.5}}),
  };
  CollectionFacts f("Trip to Tahoe", notes, true, std::string("Jan 3 to Jan 5"));
  EXPECT_EQ(f.files, 4);
  EXPECT_EQ(f.labels, (std::vector<CollectionFacts::Label>{{"lake", 2}, {"ski", 2}, {"snow", 2}}));
  // "Lake Tahoe - 3" and "Lake Tahoe_4" reduce to the same phrase once separator and number are
  // gone, while camera-made names such as IMG_1234 give no phrase.
  EXPECT_EQ(f.phrases, std::vector<std::string>{"Lake Tahoe"});
  // Two of the four files say Tahoe, one says Reno and one has no place, so the most frequent
  // wins.
  EXPECT_EQ(f.place, "Tahoe");
  // Compared from "Now called" onwards, so the instructions ahead of it can be reworded without
  // breaking this test.
  EXPECT_EQ(f.prompt().substr(f.prompt().find("\nNow called")),
            "\nNow called: Trip to Tahoe\n4 files: 4 photos, 0 clips\nShot together on Jan 3 to "
            "Jan 5\nPlace from GPS: Tahoe\nTheir file names say: Lake Tahoe\nWhat's in the "
            "pictures: lake (2 of 4), ski (2 of 4), snow (2 of 4)");
  EXPECT_EQ(collectionFactsFromJson(toJson(f)), f);
  // The collection lists a single file, yet the facts equal those built from four notes: the notes
  // passed in decide the counts, and the collection supplies its name.
  FootageCollection trip("trip-2024-01-03", "Trip to Tahoe", "TTA",
                         FootageCollection::Source::files, {"Lake Tahoe - 3.jpg"});
  EXPECT_EQ(CollectionFacts(trip, notes, true, std::string("Jan 3 to Jan 5")), f);
}

TEST(CollectionNames, CleanCheckAndKey) {
  // Quotes, the closing full stop and a leading "the" are dropped and the words capitalised. Small
  // words inside the name stay lower case, and "GoPro" keeps its inner capital.
  EXPECT_EQ(CollectionFacts::cleanName("\"the big race.\""), "Big Race");
  EXPECT_EQ(CollectionFacts::cleanName("beach day"), "Beach Day");
  EXPECT_EQ(CollectionFacts::cleanName("GoPro at the lake"), "GoPro at the Lake");
  CollectionFacts f;
  f.current = "Trip";
  f.phrases = {"Dad and me"};
  // The rows with 28 and 29 letters pin the length limit from both sides. A family word is allowed
  // only when the file names contain it: "Dad" occurs in the phrase above, "Mum" doesn't.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Big Race", std::nullopt},
      {"", "empty"},
      {std::string(29, 'a'), "longer than 28 characters"},
      {std::string(28, 'a'), std::nullopt},
      {"A Great Day At Beach", "more than 4 words"},
      {"Ski Trip 2024", "has numbers or characters a name doesn't"},
      {"Rock & Roll", std::nullopt},
      {"Backup Day", "says \"backup\""},
      {"Dad's Birthday", std::nullopt},
      {"Mum's Birthday", "names a person the files don't (mum)"},
  };
  for (const auto& [name, reason] : cases) EXPECT_EQ(f.checkName(name), reason) << name;
  // The key ignores letter case and a plural ending, which lets the flow below recognise a
  // suggestion that is no real change.
  EXPECT_EQ(CollectionFacts::nameKey("Ski Trips"), CollectionFacts::nameKey("ski trip"));
}

TEST(CollectionNames, Flow) {
  CollectionFacts f;
  f.current = "Ski Trip";
  f.labels = {{"snow", 3}};
  EXPECT_EQ(VessikAgent().collectionName(f), std::nullopt);
  auto brain = std::make_shared<ScriptedBrain>();
  VessikAgent agent(brain, quick());
  // A current name alone gives the model nothing to work from, so the brain isn't called at all.
  CollectionFacts empty;
  empty.current = "Misc";
  EXPECT_EQ(agent.collectionName(empty), std::nullopt);
  EXPECT_EQ(brain->calls, 0);
  brain->text = "\"the big race.\"";
  EXPECT_EQ(agent.collectionName(f), (AgentAnswer{"Big Race", AdviceSource::model, {}}));
  // Shares its key with the current "Ski Trip", so no new name is offered.
  brain->text = "ski trips";
  EXPECT_EQ(agent.collectionName(f), std::nullopt);
  brain->text = "a big day at sea now";
  // A refused name returns the current one together with the reason, so it can be told apart from
  // a timeout, which gives nothing at all.
  EXPECT_EQ(agent.collectionName(f),
            (AgentAnswer{"Ski Trip",
                         AdviceSource::rules,
                         {"name: more than 4 words. It said: a big day at sea now"}}));
  std::atomic<bool> ended{false};
  brain->wait = [&](std::stop_token stop) { hangUntilStopped(stop, ended); };
  EXPECT_EQ(agent.collectionName(f), std::nullopt);
  EXPECT_TRUE(ended);
}

// ---- the day-summary sequence ----------------------------------------------------------------

TEST(DaySummaries, UnchangedDaysAndSecondCopiesAskNothing) {
  // Two days: June 3 has two labelled photos, at 10:00 and 10:01, and June 4 has one photo without
  // labels. That makes one day for the model and one for the rules.
  std::vector<FileNote> notes{
      note("beach/a.jpg", FileNote::Kind::photo,
           Date{test::utc(2024, 6, 3).secondsSince1970 + 36000}, {"beach", "boat"}),
      note("beach/b.jpg", FileNote::Kind::photo,
           Date{test::utc(2024, 6, 3).secondsSince1970 + 36060}, {"beach"}),
      note("town/c.jpg", FileNote::Kind::photo,
           Date{test::utc(2024, 6, 4).secondsSince1970 + 36000}),
  };
  const auto shoots = LibraryNotes::shoots(notes);
  ASSERT_EQ(shoots.size(), 2u);
  auto brain = std::make_shared<ScriptedBrain>();
  brain->text = "Most of the pictures show beaches and boats.";
  VessikAgent agent(brain, quick());

  auto first = summarizeDays(agent, shoots, {});
  EXPECT_EQ(first.worded, 2);
  EXPECT_EQ(brain->calls, 1);  // the day without labels is worded by the rules alone
  EXPECT_EQ(first.summaries.at("2024-06-03").by, "agent");
  EXPECT_EQ(first.summaries.at("2024-06-04").by, "rules");
  // The stored hash is what later runs compare, so it has to equal the hash of the shoot that was
  // worded.
  EXPECT_EQ(first.summaries.at("2024-06-03").hash, shoots[0].summaryHash());

  auto again = summarizeDays(agent, shoots, first.summaries);
  EXPECT_EQ(again.reused, 2);
  EXPECT_EQ(brain->calls, 1);
  EXPECT_EQ(again.summaries, first.summaries);

  // The earlier summaries now arrive as the last argument, with none in the usual place. Matching
  // days are still reused, so a second copy of the same files costs no model call.
  auto secondCopy = summarizeDays(agent, shoots, {}, first.summaries);
  EXPECT_EQ(secondCopy.reused, 2);
  EXPECT_EQ(brain->calls, 1);

  // A changed day is worded again.
  auto changed = notes;
  // Falls on June 3 only, so that day's hash changes while June 4 is reused. One day is worded,
  // and the brain's total goes from 1 to 2.
  changed.push_back(note("beach/d.jpg", FileNote::Kind::photo,
                         Date{test::utc(2024, 6, 3).secondsSince1970 + 37000}, {"sea"}));
  auto after = summarizeDays(agent, LibraryNotes::shoots(changed), first.summaries);
  EXPECT_EQ(after.worded, 1);
  EXPECT_EQ(brain->calls, 2);
}

// A day whose model sentence is turned down keeps the rules' words and logs why, once, under the
// log's one "Vessik: " prefix.
TEST(DaySummaries, AModelSentenceTurnedDownIsLoggedOnce) {
  const std::vector<FileNote> notes{note("beach/a.jpg", FileNote::Kind::photo,
                                         Date{test::utc(2024, 6, 3).secondsSince1970 + 36000},
                                         {"beach", "boat"})};
  auto brain = std::make_shared<ScriptedBrain>();
  brain->text = "Boats everywhere";
  std::vector<std::string> lines;
  // The sink captures a local by reference, so it has to be reset before the test ends, or later
  // log lines would write to a destroyed vector.
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const auto worded = summarizeDays(VessikAgent(brain, quick()), LibraryNotes::shoots(notes), {});
  setLogSink({});
  EXPECT_EQ(worded.summaries.at("2024-06-03").by, "rules");
  // The sink gets the line without the log's prefix. The day in brackets says which shoot it
  // concerns, and comparing the whole list proves there was exactly one line.
  EXPECT_EQ(lines, std::vector<std::string>{"agent (shoot 2024-06-03): shoot: isn't a sentence. "
                                            "It said: Boats everywhere."});
}

}  // namespace
}  // namespace vessik::agent
