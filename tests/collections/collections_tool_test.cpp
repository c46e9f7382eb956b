/*
 * Runs the tool's collections and export commands on a folder that has a notes catalog, and checks
 * the JSON lines, exit statuses and exported XML. writeNotes sets up the same catalog for both
 * tests, so the expected ids and clip counts follow from it. The export test first works from
 * guessed collections, then saves a renamed set and exports from that, so its steps must stay in
 * order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "collections/note_fixtures.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/catalog.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using test::at;
using test::runTool;
using test::shellQuote;
using test::TempDir;

namespace {

// A folder whose notes make two trips, a talking head and a loose photo.
void writeNotes(const fs::path& root) {
  // Two runs of ten photos nearly three months apart, plus two single notes, make 22 notes in all.
  // Tests below rely on these counts and dates.
  auto notes = test::joined(test::photoRun("march/", at("2024-03-09T10:00:00Z"), 10),
                            test::photoRun("june/", at("2024-06-02T10:00:00Z"), 10));
  notes.push_back(test::talkingHead("talk & walk.mov"));
  notes.push_back(test::photoNote("loose.jpg"));
  LibraryNotes::writeCatalog(root, notes);
}

// Keeps the printed order, so comparing the result checks the order of collections as well as
// their ids.
std::vector<std::string> idsOf(const json::Value& value) {
  std::vector<std::string> ids;
  for (const auto& c : value.at("collections")) ids.push_back(c.at("id").get<std::string>());
  return ids;
}

}  // namespace

TEST(CollectionsTool, PrintsTheGuessedCollections) {
  TempDir root;
  writeNotes(root.path());
  const auto result = runTool("collections " + shellQuote(root.path().string()));
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = test::jsonLines(result.out);
  ASSERT_EQ(lines.size(), 1u);
  // The later trip comes first, then the talking head, and the loose photo ends up under photos.
  EXPECT_EQ(idsOf(lines[0]), (std::vector<std::string>{"trip-2024-06-02", "trip-2024-03-09",
                                                       "talking-head", "photos"}));
  EXPECT_EQ(lines[0].at("folder"), "");

  const auto missing = runTool("collections " + shellQuote((root / "gone").string()));
  EXPECT_EQ(missing.status, 1);
  // The failure is reported as a JSON line on standard output, with exit status 1.
  const auto error = test::jsonLines(missing.out);
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ(error[0].at("streamError").at("code"), "driveGone");
}

TEST(CollectionsTool, ExportsOneCollectionOrAll) {
  TempDir root;
  writeNotes(root.path());
  TempDir out;
  const std::string dir = shellQuote(root.path().string());

  const auto all =
      runTool("export " + dir + " --fcpxml " + shellQuote((out / "all.fcpxml").string()));
  ASSERT_EQ(all.status, 0) << all.err << all.out;
  // With no --collection every note is exported: 10 + 10 + 1 + 1 = 22.
  EXPECT_EQ(test::jsonLines(all.out).at(0).at("clips"), 22);
  const std::string fcpxml = test::readFile(out / "all.fcpxml");
  EXPECT_NE(fcpxml.find("<event name=\"" + root.path().filename().string() + "\">"),
            std::string::npos);
  // The ampersand in the file name must be escaped, or the XML would not parse.
  EXPECT_NE(fcpxml.find("name=\"talk &amp; walk.mov\""), std::string::npos);

  // Saved collections win over the guess; a collection is found by its name.
  auto saved = ShootCollections::build(std::nullopt, "", LibraryNotes::readCatalog(root.path()));
  // Only the name changes, so the id still finds the March trip. No guessed collection is called
  // Lisbon, so the export below can succeed only by reading the saved file.
  ASSERT_TRUE(saved.rename("trip-2024-03-09", "Lisbon"));
  ShootCollections::save(saved, root.path());
  const auto one = runTool("export " + dir + " --collection Lisbon --xmeml " +
                           shellQuote((out / "lisbon.xml").string()));
  ASSERT_EQ(one.status, 0) << one.err << one.out;
  // Just the ten March photos; the check for june/ below confirms that the other trip stayed out.
  EXPECT_EQ(test::jsonLines(one.out).at(0).at("clips"), 10);
  const std::string xmeml = test::readFile(out / "lisbon.xml");
  EXPECT_NE(xmeml.find("        <name>Lisbon</name>"), std::string::npos);
  EXPECT_EQ(xmeml.find("june/"), std::string::npos);
  // The XML is parsed by xmllint only where that program is installed; elsewhere this step is
  // skipped.
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout " + shellQuote((out / "lisbon.xml").string()) + " " +
                           shellQuote((out / "all.fcpxml").string()))
                              .c_str()),
              0);
  }

  const auto unknown = runTool("export " + dir + " --collection Nowhere --fcpxml " +
                               shellQuote((out / "x.fcpxml").string()));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(test::jsonLines(unknown.out).at(0).at("streamError").at("code"), "noSuchCollection");
  // A failed lookup must not leave an output file behind.
  EXPECT_FALSE(fs::exists(out / "x.fcpxml"));

  // Naming no format, or both at once, is a usage error with status 2, distinct from the 1 given
  // when a well-formed command fails.
  EXPECT_EQ(runTool("export " + dir).status, 2);
  EXPECT_EQ(runTool("export " + dir + " --fcpxml a --xmeml b").status, 2);
}
