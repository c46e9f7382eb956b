/*
 * Compares the FCPXML and XMEML text made by the export functions with golden files, fixed strings
 * and small DTDs. Clips come either from gatherClips, fed with the sample collections and notes,
 * or are written by hand, and then pass to exportFCPXML and exportXMEML, whose text is searched.
 * The gathering and golden tests share the same samples, so a change to them also changes the
 * golden files. Well-formedness and validity are judged by xmllint as an outside program;
 * expectValid passes without a word where it is not installed, so there the string comparisons
 * alone guard the format.
 */
#include "engine/collections/editor_export.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "collections/note_fixtures.hpp"
#include "support/program_path.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using namespace vessik::EditorExport;
using Source = FootageCollection::Source;
using test::clipNote;
using test::photoNote;

namespace {

const fs::path dataFolder = fs::path(vessik::build_tree::besideProgram(VESSIK_SOURCE_DIR)) /
                            "tests" / "collections" / "data";
// Nothing here creates this folder; the tests compare just the paths and text built from it. The
// blank in its name makes the URL tests show %20.
const fs::path cardCopy = "/media/me/Card Copy";

// Covers three cases at once: a&b.mov stands in two collections, names hold characters that XML
// must escape, and missing.mov has no entry in sampleNotes. The trip lists Tom's clip first, yet
// the expected clips begin with a&b.mov, so the order written here is not the order that comes
// out.
ShootCollections sampleCollections() {
  ShootCollections value;
  value.collections = {
      FootageCollection("trip-2024-03-09", "Lisbon & Porto, Mar 9", "LSB", Source::files,
                        {"day/Tom & Jerry's.mov", "a&b.mov"}),
      FootageCollection("photos", "Photos", "PHT", Source::files, {"a&b.mov", "day/photo.jpg"}),
      FootageCollection("other", "Other", "OTH", Source::files, {"missing.mov"}),
  };
  return value;
}

std::vector<FileNote> sampleNotes() {
  FileNote ab = clipNote("a&b.mov", 2.5);
  ab.audio = true;
  ab.width = 1920;
  ab.height = 1080;
  // A clip with a note but no length, which must come out of gatherClips with the default of 5
  // seconds.
  FileNote tom = clipNote("day/Tom & Jerry's.mov", std::nullopt);
  FileNote photo = photoNote("day/photo.jpg");
  photo.width = 4000;
  photo.height = 3000;
  photo.seconds = 3.0;  // a photo never has a length in a project
  return {tom, ab, photo};
}

// When available is false the other two fields carry no result, so look at it first.
struct Lint {
  bool available;
  bool wellFormed;
  bool valid;
};

// xmllint on the text: well-formed, and valid against the project's small DTD of the format.
Lint lint(const std::string& text, const char* dtd) {
  // The shell's own lookup decides, with a non-zero status meaning that xmllint is not on the
  // PATH.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return {false, false, false};
  test::TempDir dir;
  test::writeFile(dir / "project.xml", text);
  const std::string file = test::shellQuote((dir / "project.xml").string());
  const bool wellFormed = std::system(("xmllint --noout " + file + " 2>/dev/null").c_str()) == 0;
  // The DTD is named on the command line because the exported DOCTYPE gives just a root name, with
  // no DTD to load.
  const bool valid =
      std::system(("xmllint --noout --dtdvalid " + test::shellQuote((dataFolder / dtd).string()) +
                   " " + file + " 2>/dev/null")
                      .c_str()) == 0;
  return {true, wellFormed, valid};
}

// A missing xmllint ends the check without failing or skipping the test. Both expectations are
// non-fatal, so text that is not well-formed reports two failures, each with the whole project.
void expectValid(const std::string& text, const char* dtd, const std::string& what) {
  const Lint result = lint(text, dtd);
  if (!result.available) return;
  EXPECT_TRUE(result.wellFormed) << what << "\n" << text;
  EXPECT_TRUE(result.valid) << what << "\n" << text;
}

}  // namespace

// The three collections hold five paths but give four clips: a&b.mov comes once and carries both
// collection names, in collection order.
TEST(EditorExport, GatherClipsOncePerFileInCollectionOrder) {
  const auto clips = gatherClips(sampleCollections(), sampleNotes(), cardCopy);
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(
      clips[0],
      (Clip{cardCopy / "a&b.mov", 2.5, 1920, 1080, true, {"Lisbon & Porto, Mar 9", "Photos"}}));
  EXPECT_EQ(clips[1], (Clip{cardCopy / "day/Tom & Jerry's.mov",
                            5.0,
                            std::nullopt,
                            std::nullopt,
                            false,
                            {"Lisbon & Porto, Mar 9"}}));
  // The 3.0 seconds in the photo's note are dropped, while its width and height are kept.
  EXPECT_EQ(clips[2],
            (Clip{cardCopy / "day/photo.jpg", std::nullopt, 4000, 3000, false, {"Photos"}}));
  // A path without a note still gives a clip. Its length stays empty, unlike Tom's clip, whose
  // note exists and so brings the 5 second default.
  EXPECT_EQ(
      clips[3],
      (Clip{cardCopy / "missing.mov", std::nullopt, std::nullopt, std::nullopt, false, {"Other"}}));
}

TEST(EditorExport, ChosenPathsAndUnsafePaths) {
  // The set only filters. A chosen path that stands in no collection adds nothing, so three chosen
  // paths give two clips.
  const auto chosen =
      gatherClips(sampleCollections(), sampleNotes(), cardCopy,
                  std::set<std::string>{"missing.mov", "day/photo.jpg", "not/in/any.mov"});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].url, cardCopy / "day/photo.jpg");
  EXPECT_EQ(chosen[1].url, cardCopy / "missing.mov");
  // An empty set chooses nothing, whereas leaving the argument out gathers every file.
  EXPECT_TRUE(
      gatherClips(sampleCollections(), sampleNotes(), cardCopy, std::set<std::string>{}).empty());

  // A stored path that would leave the folder gives no clip.
  ShootCollections tampered;
  // One path climbs out with "..", one is absolute and one has an empty part between its slashes;
  // each is dropped without stopping the good path after them.
  tampered.collections = {FootageCollection("x", "X", "XXX", Source::files,
                                            {"../outside.mov", "/etc/passwd", "a//b", "ok.mov"})};
  const auto clips = gatherClips(tampered, {}, cardCopy);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].url, cardCopy / "ok.mov");

  // Duplicate notes: the first one is used; a clip length that is not a number counts as none.
  auto first = clipNote("ok.mov", 7.0);
  auto second = clipNote("ok.mov", 9.0);
  EXPECT_EQ(gatherClips(tampered, {first, second}, cardCopy)[0].seconds, 7.0);
  // NaN is treated like a missing length, so the clip gets the 5 second default.
  EXPECT_EQ(gatherClips(tampered, {clipNote("ok.mov", std::nan(""))}, cardCopy)[0].seconds, 5.0);
}

// The comparison is byte for byte, so a change of indentation or attribute order needs new golden
// files too. The angle brackets in the title bring escaping of the project name into both files.
TEST(EditorExport, GoldenProjects) {
  const auto clips = gatherClips(sampleCollections(), sampleNotes(), cardCopy);
  const std::string fcpxml = exportFCPXML(clips, "Lisbon <2024>");
  const std::string xmeml = exportXMEML(clips, "Lisbon <2024>");
  EXPECT_EQ(fcpxml, test::readFile(dataFolder / "sample.fcpxml"));
  EXPECT_EQ(xmeml, test::readFile(dataFolder / "sample.xmeml"));
  expectValid(fcpxml, "fcpxml.dtd", "sample FCPXML");
  expectValid(xmeml, "xmeml.dtd", "sample XMEML");
}

TEST(EditorExport, EmptyProjectsKeepTheirFixedLines) {
  const std::string fcpxml = exportFCPXML({}, "Empty");
  // Blanks and the last line break count. The format resource is written even when no clip uses
  // it.
  EXPECT_EQ(fcpxml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE fcpxml>\n"
            "<fcpxml version=\"1.10\">\n"
            "    <resources>\n"
            "        <format id=\"r1\" name=\"FFVideoFormat1080p30\" frameDuration=\"100/3000s\" "
            "width=\"1920\" height=\"1080\"/>\n"
            "    </resources>\n"
            "    <library>\n"
            "        <event name=\"Empty\">\n"
            "        </event>\n"
            "    </library>\n"
            "</fcpxml>\n");
  const std::string xmemlText =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE xmeml>\n"
      "<xmeml version=\"4\">\n"
      "    <project>\n"
      "        <name>Empty</name>\n"
      "        <children>\n"
      "        </children>\n"
      "    </project>\n"
      "</xmeml>\n";
  EXPECT_EQ(exportXMEML({}, "Empty"), xmemlText);
  // A clip without collections stands in no bin.
  const std::vector<Clip> loose = {
      Clip{cardCopy / "a.mov", 1.0, std::nullopt, std::nullopt, false, {}}};
  // XMEML reaches clips through their bins, so a clip without a collection leaves the same text as
  // no clips at all. FCPXML still lists it, as the next line checks.
  EXPECT_EQ(exportXMEML(loose, "Empty"), xmemlText);
  EXPECT_NE(exportFCPXML(loose, "Empty").find("a.mov"), std::string::npos);
  expectValid(fcpxml, "fcpxml.dtd", "empty FCPXML");
  expectValid(xmemlText, "xmeml.dtd", "empty XMEML");
}

TEST(EditorExport, BinsFollowFirstOccurrence) {
  const std::vector<Clip> clips = {
      Clip{cardCopy / "1.mov", 1.0, std::nullopt, std::nullopt, false, {"Trip", "Photos"}},
      Clip{cardCopy / "2.mov", 1.0, std::nullopt, std::nullopt, false, {"Photos", "Other"}},
  };
  const std::string text = exportXMEML(clips, "P");
  const auto trip = text.find("<name>Trip</name>");
  const auto photos = text.find("<name>Photos</name>");
  const auto other = text.find("<name>Other</name>");
  // One check for npos is enough: npos is the largest value, so a missing Trip or Photos would
  // fail one of the two comparisons below.
  ASSERT_NE(other, std::string::npos);
  EXPECT_LT(trip, photos);
  EXPECT_LT(photos, other);
  // Each bin a clip stands in makes its own numbered item. Two clips in two bins each make four,
  // so clip-4 must exist and clip-5 must not.
  EXPECT_NE(text.find("clip-4"), std::string::npos);
  EXPECT_EQ(text.find("clip-5"), std::string::npos);
  expectValid(text, "xmeml.dtd", "bins");
}

TEST(EditorExport, FrameTimes) {
  struct Case {
    double seconds;
    const char* fcpxml;
    std::int64_t frames;
  };
  // A frame is 100/3000 s, or 30 frames a second. 2.5 s gives 75 frames and 7500/3000s; 0.05 s is
  // 1.5 frames and rounds to 2; 0.016 s is 0.48 frames and is raised to the minimum of 1, as are
  // zero and -3. NaN, infinity and the huge 1e300 take the 5 second default instead, so minus
  // infinity gives 150 frames and not 1.
  const std::vector<Case> cases = {
      {5.0, "15000/3000s", 150},   {2.0, "6000/3000s", 60},
      {0.016, "100/3000s", 1},     {0.0, "100/3000s", 1},
      {-3.0, "100/3000s", 1},      {0.05, "200/3000s", 2},
      {0.01, "100/3000s", 1},      {2.5, "7500/3000s", 75},
      {1.0 / 60, "100/3000s", 1},  {std::nan(""), "15000/3000s", 150},
      {1e300, "15000/3000s", 150}, {-std::numeric_limits<double>::infinity(), "15000/3000s", 150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fcpxmlTime(c.seconds), c.fcpxml) << c.seconds;
    const Clip clip{cardCopy / "a.mov", c.seconds, std::nullopt, std::nullopt, false, {"A"}};
    const std::string text = exportXMEML({clip}, "P");
    EXPECT_NE(text.find("<duration>" + std::to_string(c.frames) + "</duration>"), std::string::npos)
        << c.seconds;
  }
  // A photo (no length) lasts 150 frames in XMEML and 0s as an FCPXML asset.
  const Clip photo{cardCopy / "p.jpg", std::nullopt, std::nullopt, std::nullopt, false, {"A"}};
  EXPECT_NE(exportXMEML({photo}, "P").find("<duration>150</duration>"), std::string::npos);
  EXPECT_NE(exportFCPXML({photo}, "P").find("duration=\"0s\""), std::string::npos);
}

TEST(EditorExport, EscapingTable) {
  struct Case {
    // A std::string and not a char pointer, because one case holds a NUL byte that would end a C
    // string early.
    std::string text;
    std::string escaped;
  };
  // Text that looks escaped already is escaped again, so "&lt;" is read back as those four
  // characters. Each bad byte gets its own U+FFFD: \xff\xfe gives two, a lone lead byte \xc3 gives
  // one. The noncharacter U+FFFE is valid UTF-8 of three bytes and gives one. Tabs and line breaks
  // stay raw here, unlike in xmlAttributeEscaped.
  const std::vector<Case> cases = {
      {"Tom & Jerry's.mov", "Tom &amp; Jerry&apos;s.mov"},
      {"say \"hi\".mov", "say &quot;hi&quot;.mov"},
      {"&lt;", "&amp;lt;"},
      {"<a>", "&lt;a&gt;"},
      {"caf\xc3\xa9 \xf0\x9f\x8e\xa5.mov", "caf\xc3\xa9 \xf0\x9f\x8e\xa5.mov"},
      {"tab\there\nnew\rline", "tab\there\nnew\rline"},
      // Characters XML 1.0 forbids, and bytes that are not UTF-8, become U+FFFD.
      {std::string("bell\x07.mov"), "bell\xef\xbf\xbd.mov"},
      {std::string("nul\0.mov", 8), "nul\xef\xbf\xbd.mov"},
      {"bad\xff\xfe.mov", "bad\xef\xbf\xbd\xef\xbf\xbd.mov"},
      {"cut\xc3", "cut\xef\xbf\xbd"},
      {"nonchar\xef\xbf\xbe", "nonchar\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xmlEscaped(c.text), c.escaped) << c.text;
  }
}

TEST(EditorExport, OddNamesStayReadableEverywhere) {
  // A Linux file name may hold any byte but "/" and NUL.
  const std::string odd = std::string("odd\x01\x1f name \xff<&>'\".mov");
  const Clip clip{cardCopy / odd, 2.0, 640, 480, true, {std::string("Bad \x02 name & co")}};
  const std::string fcpxml = exportFCPXML({clip}, std::string("Project \x0b"));
  const std::string xmeml = exportXMEML({clip}, std::string("Project \x0b"));
  // A control character left in a name would make the XML ill-formed, so validity here also shows
  // that the names were cleaned.
  expectValid(fcpxml, "fcpxml.dtd", "odd FCPXML");
  expectValid(xmeml, "xmeml.dtd", "odd XMEML");
  // The path in a URL keeps every byte, percent-encoded.
  EXPECT_NE(
      fcpxml.find(
          "src=\"file:///media/me/Card%20Copy/odd%01%1F%20name%20%FF%3C&amp;%3E&apos;%22.mov\""),
      std::string::npos)
      << fcpxml;
  EXPECT_NE(xmeml.find("<pathurl>file://localhost/media/me/Card%20Copy/"
                       "odd%01%1F%20name%20%FF%3C&amp;%3E&apos;%22.mov</pathurl>"),
            std::string::npos)
      << xmeml;
}

// A reader turns a raw line feed or tab in an attribute into a blank; as references they come
// back, so the editor looks for the file by its real name.
TEST(EditorExport, LineFeedsAndTabsInNamesRoundTripThroughAnXmlReader) {
  // Unlike expectValid, this skips the test openly, since reading values back needs xmllint.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::string name = "two\nlines\tand tab.mov";
  const Clip clip{cardCopy / name, 2.0, 640, 480, true, {"Day\none"}};
  const std::string fcpxml = exportFCPXML({clip}, "Trip\tout");
  const std::string xmeml = exportXMEML({clip}, "Trip\tout");
  EXPECT_NE(fcpxml.find("name=\"two&#10;lines&#9;and tab.mov\""), std::string::npos) << fcpxml;
  EXPECT_EQ(xmlAttributeEscaped("a&b\r\n\t\"<"), "a&amp;b&#13;&#10;&#9;&quot;&lt;");
  test::TempDir dir;
  // Returns what an XML reader sees at the given XPath. Each call overwrites the same two files. A
  // failed command is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
  // lambda that returns a value.
  const auto read = [&dir](const std::string& text, const std::string& xpath) {
    test::writeFile(dir / "project.xml", text);
    // Emptied first, so a command that does not run cannot leave the value of the call before.
    test::writeFile(dir / "out.txt", "");
    const std::string command = "xmllint --xpath " + test::shellQuote(xpath) + " " +
                                test::shellQuote((dir / "project.xml").string()) + " > " +
                                test::shellQuote((dir / "out.txt").string()) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << xpath;
    std::string value = test::readFile(dir / "out.txt");
    if (!value.empty() && value.back() == '\n') value.pop_back();  // xmllint ends with one
    return value;
  };
  EXPECT_EQ(read(fcpxml, "string(//asset/@name)"), name);
  EXPECT_EQ(read(fcpxml, "string(//asset-clip/@name)"), name);
  EXPECT_EQ(read(fcpxml, "string(//event/@name)"), "Trip\tout");
  EXPECT_EQ(read(fcpxml, "string(//keyword/@value)"), "Day\none");
  // XMEML holds the name as element text, where a reader keeps raw line feeds and tabs, so it
  // needs no references.
  EXPECT_EQ(read(xmeml, "string(//file/name)"), name);
  expectValid(fcpxml, "fcpxml.dtd", "FCPXML with a line feed");
  expectValid(xmeml, "xmeml.dtd", "XMEML with a line feed");
}

TEST(EditorExport, PathURLNamesTheLocalHost) {
  // The & stays as it is, because pathURL does no XML escaping; that comes when the URL is written
  // into a project.
  EXPECT_EQ(pathURL("/Volumes/Card Copy/a&b.mov"), "file://localhost/Volumes/Card%20Copy/a&b.mov");
  // "#" and "?" must be encoded, or a reader would take the rest as a fragment or query. The two
  // bytes of the accented letter are encoded one by one.
  EXPECT_EQ(pathURL("/m/caf\xc3\xa9#1?.mov"), "file://localhost/m/caf%C3%A9%231%3F.mov");
}
