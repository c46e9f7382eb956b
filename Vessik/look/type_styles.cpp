/*
 * Holds the interface's text styles as a fixed table and turns them into values and fonts. On
 * first use the raw rows are resolved once into TypeStyle values, with each alias taking the
 * figures of the row it points to. Lookups by name scan that resolved table, while typeStyleBase
 * goes back to the raw rows, because the link from alias to base is lost in resolving.
 */
#include "type_styles.hpp"

#include <QGuiApplication>
#include <array>

#include "fonts.hpp"

namespace vessik::app {
namespace {

// When sameAs is set, the row's own font, size and weight are ignored: lead is written with size 0
// but resolves to 17 through bodyLarge.
struct Row {
  std::string_view name;
  std::string_view font;
  double size;
  QFont::Weight weight;
  std::string_view sameAs;
};

constexpr std::array<Row, 24> kRows = {{
    {"heroDisplay", "InstrumentSerif-Regular", 68, QFont::Normal, ""},
    {"display", "InstrumentSerif-Regular", 52, QFont::Normal, ""},
    {"serifTitle", "InstrumentSerif-Regular", 24, QFont::Normal, ""},
    {"serifItalic", "InstrumentSerif-Italic", 26, QFont::Normal, ""},
    {"bigTitle", "system", 34, QFont::DemiBold, ""},
    {"title", "system", 22, QFont::DemiBold, ""},
    {"heading", "system", 22, QFont::DemiBold, ""},  // its own style, equal to title
    {"ticketNumber", "system", 26, QFont::DemiBold, ""},
    {"bodyLarge", "system", 17, QFont::Normal, ""},
    {"lead", "", 0, QFont::Normal, "bodyLarge"},
    {"body", "system", 15, QFont::Normal, ""},
    {"ghostLabel", "", 0, QFont::Normal, "body"},
    {"bodyStrong", "system", 15, QFont::DemiBold, ""},
    {"rowTitle", "", 0, QFont::Normal, "bodyStrong"},
    {"buttonLabel", "", 0, QFont::Normal, "bodyStrong"},
    {"small", "system", 13, QFont::Normal, ""},
    {"ghostLabelSmall", "", 0, QFont::Normal, "small"},
    {"smallStrong", "system", 13, QFont::DemiBold, ""},
    {"buttonLabelSmall", "", 0, QFont::Normal, "smallStrong"},
    {"caption", "system", 12, QFont::Normal, ""},
    {"micro", "system", 11, QFont::Normal, ""},
    {"monoTag", "JetBrainsMono-SemiBold", 10, QFont::Normal, ""},
    {"stampLarge", "JetBrainsMono-ExtraBold", 26, QFont::Normal, ""},
    {"stampSmall", "JetBrainsMono-ExtraBold", 11, QFont::Normal, ""},
}};

const Row* rowNamed(std::string_view name) {
  for (const auto& r : kRows) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

const std::array<TypeStyle, 24>& styleTable() {
  // An alias takes its base's value; it is never built on its own.
  static const std::array<TypeStyle, 24> table = [] {
    std::array<TypeStyle, 24> t{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      const Row& row = kRows[i];
      // Follows a single step, so sameAs must name an existing row that is not an alias itself.
      const Row& base = row.sameAs.empty() ? row : *rowNamed(row.sameAs);
      t[i] = TypeStyle{row.name, base.font, base.size, base.weight};
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const TypeStyle> typeStyles() { return styleTable(); }

std::optional<TypeStyle> typeStyleNamed(std::string_view name) {
  for (const auto& s : styleTable()) {
    if (s.name == name) return s;
  }
  return std::nullopt;
}

// An unknown name comes back unchanged, as a view of the caller's own characters.
std::string_view typeStyleBase(std::string_view name) {
  const Row* row = rowNamed(name);
  return row && !row->sameAs.empty() ? row->sameAs : name;
}

QFont fontFor(const TypeStyle& style) {
  QFont font;
  if (style.font == "system") {
    font = QGuiApplication::font();
    font.setWeight(style.weight);
  } else {
    font = fontForPostScriptName(QString::fromUtf8(style.font.data(), style.font.size()));
  }
  // Set after both branches, since each replaces the whole font. The cast drops fractions, and the
  // table's sizes are whole.
  font.setPixelSize(static_cast<int>(style.size));
  return font;
}

}  // namespace vessik::app
