// The XMEML 4 project: a bin per collection; a file is written in full the first time and
// referred to by its id afterwards.

#include <map>
#include <unordered_set>

#include "engine/collections/editor_export.hpp"
#include "engine/collections/xml_text.hpp"

namespace vessik::EditorExport {

// Turns the clips into one XMEML document held in a string; nothing is written to disk here. A
// first pass collects the bin names and numbers the files by path, and a second goes bin by bin,
// emitting the clips that belong there. The numbering must be complete before the second pass,
// which looks it up. A clip in several bins is emitted in each of them, and a clip with no
// collections appears in none.
std::string exportXMEML(const std::vector<Clip>& clips, std::string_view projectName) {
  std::string out;
  const auto line = [&](std::string_view text) {
    out.append(text);
    out += '\n';
  };

  // Bins in the order their names first occur; a file's id is the position of its first clip.
  std::vector<std::string> bins;
  std::unordered_set<std::string> binNames;
  std::map<std::filesystem::path, std::size_t> firstClipOf;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // emplace leaves an existing entry alone, so a repeated path keeps its first number: paths a,
    // b, a give a 1 and b 2.
    firstClipOf.emplace(clips[i].url, i + 1);
    for (const auto& name : clips[i].collections) {
      if (binNames.insert(name).second) bins.push_back(name);
    }
  }

  line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  line("<!DOCTYPE xmeml>");
  line(R"(<xmeml version="4">)");
  line("    <project>");
  line("        <name>" + xmlEscaped(projectName) + "</name>");
  line("        <children>");
  std::size_t counter = 0;
  std::unordered_set<std::string> written;
  for (const auto& bin : bins) {
    line("            <bin>");
    line("                <name>" + xmlEscaped(bin) + "</name>");
    line("                <children>");
    for (const Clip& clip : clips) {
      bool inBin = false;
      // A flag, rather than output from inside this loop, keeps a clip that names the same bin
      // twice from being listed twice in it.
      for (const auto& name : clip.collections) inBin = inBin || name == bin;
      if (!inBin) continue;
      // Runs on across the bins, so a clip shown in two of them gets two clip ids while both refer
      // to one file id.
      ++counter;
      // clipName returns escaped text; passing it through xmlEscaped again would escape its
      // ampersands a second time.
      const std::string name = clipName(clip);
      const std::string frames = std::to_string(clipFrames(clip));
      const std::string fileId = "file-" + std::to_string(firstClipOf[clip.url]);
      line("                    <clip id=\"clip-" + std::to_string(counter) + "\">");
      line("                        <name>" + name + "</name>");
      line("                        <duration>" + frames + "</duration>");
      line("                        <rate><timebase>30</timebase><ntsc>FALSE</ntsc></rate>");
      if (written.insert(clip.url.string()).second) {
        line("                        <file id=\"" + fileId + "\">");
        line("                            <name>" + name + "</name>");
        line("                            <pathurl>" + xmlEscaped(pathURL(clip.url)) +
             "</pathurl>");
        line("                            <duration>" + frames + "</duration>");
        line("                            <rate><timebase>30</timebase><ntsc>FALSE</ntsc></rate>");
        std::string size;
        if (clip.width) size += "<width>" + std::to_string(*clip.width) + "</width>";
        if (clip.height) size += "<height>" + std::to_string(*clip.height) + "</height>";
        line("                            <media><video><samplecharacteristics>" + size +
             "</samplecharacteristics></video>" + (clip.audio ? "<audio/>" : "") + "</media>");
        line("                        </file>");
      } else {
        line("                        <file id=\"" + fileId + "\"/>");
      }
      line("                    </clip>");
    }
    line("                </children>");
    line("            </bin>");
  }
  line("        </children>");
  line("    </project>");
  line("</xmeml>");
  return out;
}

}  // namespace vessik::EditorExport
