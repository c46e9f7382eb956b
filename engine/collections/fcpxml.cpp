// The FCPXML 1.10 project: one format, one asset per clip, and one event named after the project
// holding an asset clip per clip with a keyword per collection.

#include "engine/collections/editor_export.hpp"
#include "engine/collections/xml_text.hpp"
#include "engine/core/file_url.hpp"

namespace vessik::EditorExport {

namespace {

// Only the last part of the path is shown; the full location goes into the asset's src.
std::string attributeName(const Clip& clip) {
  return xmlAttributeEscaped(clip.url.filename().string());
}

}  // namespace

// Resources come before the library because the clips there refer back to them by id. Every asset
// and clip uses the one format r1, and a Clip's own width and height are not written.
std::string exportFCPXML(const std::vector<Clip>& clips, std::string_view projectName) {
  std::string out;
  const auto line = [&](std::string_view text) {
    out.append(text);
    out += '\n';
  };
  line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  line("<!DOCTYPE fcpxml>");
  line(R"(<fcpxml version="1.10">)");
  line("    <resources>");
  line(
      R"(        <format id="r1" name="FFVideoFormat1080p30" frameDuration="100/3000s" width="1920" height="1080"/>)");
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Clip& clip = clips[i];
    // The asset states 0s when no length is known, as for a photo. The timeline entry below still
    // needs a length, so the same photo gets 5.0 seconds there, "15000/3000s".
    const std::string duration =
        clip.seconds && frameCount(*clip.seconds) ? fcpxmlTime(*clip.seconds) : std::string("0s");
    line("        <asset id=\"a" + std::to_string(i + 1) + "\" name=\"" + attributeName(clip) +
         "\" start=\"0s\" duration=\"" + duration + "\" hasVideo=\"1\" hasAudio=\"" +
         (clip.audio ? "1" : "0") + "\" format=\"r1\">");
    // The URL is escaped once more for XML, since a character such as & may stand in a URL but not
    // bare in an attribute.
    line("            <media-rep kind=\"original-media\" src=\"" +
         xmlAttributeEscaped(fileURLString(clip.url)) + "\"/>");
    line("        </asset>");
  }
  line("    </resources>");
  line("    <library>");
  line("        <event name=\"" + xmlAttributeEscaped(projectName) + "\">");
  // Goes through the same list in the same order as the assets, so that ref "a1" meets id "a1".
  // Reordering or skipping clips in one loop alone would join names to the wrong media.
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Clip& clip = clips[i];
    const std::string duration = fcpxmlTime(clip.seconds.value_or(defaultSeconds));
    line("            <asset-clip ref=\"a" + std::to_string(i + 1) + "\" name=\"" +
         attributeName(clip) + "\" duration=\"" + duration + "\" format=\"r1\">");
    // Each keyword spans the whole clip by reusing its duration. A clip without collections is
    // still written, only without keywords.
    for (const auto& collection : clip.collections) {
      line("                <keyword start=\"0s\" duration=\"" + duration + "\" value=\"" +
           xmlAttributeEscaped(collection) + "\"/>");
    }
    line("            </asset-clip>");
  }
  line("        </event>");
  line("    </library>");
  line("</fcpxml>");
  return out;
}

}  // namespace vessik::EditorExport
