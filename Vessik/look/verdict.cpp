/*
 * Gives a verdict its stamp text, symbol and ink. The symbol and the ink are chosen by tone, so
 * the card and phone forms of one outcome look alike and differ in their sub-line.
 */
#include "verdict.hpp"

namespace vessik::app {

// The count matters for clear kinds only: two partial verdicts with 1 and 2 copies are equal, two
// clearCard ones are not.
bool Verdict::operator==(const Verdict& other) const {
  if (kind != other.kind) return false;
  return isClear() ? copies == other.copies : true;
}

std::string copiesText(int copies) {
  return copies == 1 ? "1 COPY" : std::to_string(copies) + " COPIES";
}

std::string Verdict::word() const { return std::string(verdictWord(kind)); }

std::string Verdict::subLine() const {
  switch (kind) {
    case Kind::clearCard:
      return "IN YOUR CAMERA \u00B7 " + copiesText(copies);
    case Kind::clearPhone:
      return copiesText(copies) + " \u00B7 LIVE PHOTOS PAIRED";
    case Kind::partial:
      return "KEEP THE CARD";
    case Kind::notSafe:
      return "DON\u2019T FORMAT";
    case Kind::partialPhone:
      return "ONE MORE COPY TO GO";
    case Kind::notSafePhone:
      return "KEEP THEM ON YOUR PHONE";
  }
  return {};
}

std::string_view Verdict::symbol() const {
  switch (tone()) {
    case Tone::good:
      return "checkmark";
    case Tone::caution:
      return "exclamationmark";
    case Tone::failure:
      return "xmark";
  }
  return {};
}

Verdict::Tone Verdict::tone() const {
  switch (kind) {
    case Kind::clearCard:
    case Kind::clearPhone:
      return Tone::good;
    case Kind::partial:
    case Kind::partialPhone:
      return Tone::caution;
    case Kind::notSafe:
    case Kind::notSafePhone:
      return Tone::failure;
  }
  // Reached only by a value outside the enum, which then reads as a failure and not as good.
  return Tone::failure;
}

std::string_view paperInk(Verdict::Tone tone) {
  switch (tone) {
    case Verdict::Tone::good:
      return "#1A7747";
    case Verdict::Tone::caution:
      return "#A94F0E";
    case Verdict::Tone::failure:
      return "#C23030";
  }
  return "#C23030";
}

}  // namespace vessik::app
