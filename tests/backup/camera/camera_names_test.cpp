/*
 * Checks how the make and model texts a camera writes become a preset and a readable name, and how
 * a DCIM folder name can point to a preset too. Each test is a table with one call per row, and a
 * failing row prints its input. The display name test is given its preset, so it does not depend
 * on the preset lookup.
 */
#include "engine/backup/camera/camera_names.hpp"

#include <gtest/gtest.h>

using namespace vessik;

namespace {
const std::optional<std::string> missing;
std::optional<std::string> text(const char* s) { return std::string(s); }
// Gives "no preset" a text of its own, so that a table can expect it like an id.
std::string idOf(const std::optional<CameraPreset>& preset) { return preset ? preset->id : "-"; }
}  // namespace

// One maker can stand for two brands: with the same RICOH make, a model naming PENTAX gives pentax
// and the GR gives ricoh. PENTAX in the model is enough even without a make, which does not hold
// for Canon.
TEST(CameraNames, PresetFromMakeAndModel) {
  struct Case {
    std::optional<std::string> make, model;
    const char* id;
  };
  const Case cases[] = {
      {text("RICOH IMAGING COMPANY, LTD."), text("PENTAX K-3 Mark III"), "pentax"},
      {text("RICOH IMAGING COMPANY, LTD."), text("RICOH GR III"), "ricoh"},
      {text("PENTAX Corporation"), text("K-1"), "pentax"},
      {missing, text("PENTAX K-1"), "pentax"},
      {text("Apple"), text("iPhone 15 Pro"), "iphone"},
      {text("Arashi Vision"), text("X3"), "insta360"},
      {text("OM Digital Solutions"), text("OM-1"), "olympus"},
      {text("FUJIFILM"), text("X-T5"), "fujifilm"},
      {text("NIKON CORPORATION"), text("NIKON Z 6_2"), "nikon"},
      {text("Blackmagic Design"), text("Pocket Cinema Camera 6K"), "blackmagic"},
      {text("GoPro"), text("HERO12 Black"), "gopro"},
      {text("DJI"), text("FC3582"), "dji"},
      {text("Fuji Photo Film"), missing, "fujifilm"},
      {missing, text("Canon EOS R5"), "-"},  // only the make is searched for brands
      {text("RED Digital Cinema"), text("V-RAPTOR"), "-"},
      {missing, missing, "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idOf(CameraNames::preset(c.make, c.model)), c.id)
        << c.make.value_or("(none)") << " / " << c.model.value_or("(none)");
  }
}

// The brand has to follow the number, in either letter case, so NIKON100 finds nothing. Having a
// preset is not enough: 100GOPRO gives none although gopro exists.
TEST(CameraNames, PresetFromDcimFolderSuffix) {
  struct Case {
    const char* folder;
    const char* id;
  };
  const Case cases[] = {
      {"100NIKON", "nikon"},    {"101nikon", "nikon"},
      {"100_FUJI", "fujifilm"}, {"100_PANA", "panasonic"},
      {"100OLYMP", "olympus"},  {"100OMSYS", "olympus"},
      {"100PENTX", "pentax"},   {"100RICOH", "ricoh"},
      {"100SIGMA", "sigma"},    {"100LEICA", "leica"},
      {"100CANON", "-"},        {"100GOPRO", "-"},
      {"100MSDCF", "-"},        {"100APPLE", "-"},
      {"NIKON100", "-"},        {"", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idOf(CameraNames::presetForDcimFolder(c.folder)), c.id) << c.folder;
  }
}

// The name is the preset's brand followed by the model without its own leading brand word. "EOS 5D
// MARK IV" becomes "Canon EOS 5D Mark IV": MARK is recased, while short words such as EOS and IV
// and words with digits such as 5D and HERO12 stay. A brand later in the model stays too, as in
// "Canon EOS Canon R5". Runs of blanks shrink to one space, and a model of blanks only, no-break
// space included, leaves the brand alone.
TEST(CameraNames, DisplayName) {
  struct Case {
    std::optional<std::string> make, model;
    const CameraPreset& preset;
    const char* name;
  };
  const Case cases[] = {
      {text("NIKON CORPORATION"), text("NIKON Z 6_2"), CameraPreset::nikon(), "Nikon Z 6_2"},
      {text("Canon"), text("Canon EOS R5"), CameraPreset::canon(), "Canon EOS R5"},
      {text("Canon"), text("EOS 5D MARK IV"), CameraPreset::canon(), "Canon EOS 5D Mark IV"},
      {text("Apple"), text("iPhone 15 Pro"), CameraPreset::iphone(), "iPhone 15 Pro"},
      {text("LEICA CAMERA AG"), text("LEICA Q3"), CameraPreset::leica(), "Leica Q3"},
      {text("GoPro"), text("HERO12 Black"), CameraPreset::gopro(), "GoPro HERO12 Black"},
      {text("GoPro"), text("HERO BLACK"), CameraPreset::gopro(), "GoPro Hero Black"},
      {text("Panasonic"), text("DC-GH5 LUMIX"), CameraPreset::panasonic(),
       "Panasonic DC-GH5 Lumix"},
      {text("OM Digital Solutions"), text("OM-1"), CameraPreset::olympus(), "Olympus OM-1"},
      {text("Canon"), text("Canon"), CameraPreset::canon(), "Canon"},
      {text("Canon"), missing, CameraPreset::canon(), "Canon"},
      {text("Canon"), text(" \t\xc2\xa0 "), CameraPreset::canon(), "Canon"},
      {missing, text("PowerShot G7 X"), CameraPreset::canon(), "Canon PowerShot G7 X"},
      {text("Kodak"), text("KODAK PIXPRO"), CameraPreset::other(), "Camera Pixpro"},
      {text("Canon"), text("EOS Canon R5"), CameraPreset::canon(), "Canon EOS Canon R5"},
      {text("Canon"), text("Canon, EOS R6"), CameraPreset::canon(), "Canon EOS R6"},
      {text("Sony"), text("ILCE-7M4  ALPHA"), CameraPreset::sony(), "Sony ILCE-7M4 Alpha"},
      {text("Sony"), text("  ILCE-7M4 "), CameraPreset::sony(), "Sony ILCE-7M4"},
      {text("Acme"), text("\xc3\x89TOILE"), CameraPreset::other(), "Camera \xc3\x89toile"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CameraNames::displayName(c.make, c.model, c.preset), c.name)
        << c.make.value_or("(none)") << " / " << c.model.value_or("(none)");
  }
}
