/*
 * Keeps a per-thread chain of recorders through outer_, so destroying the innermost one hands
 * recording back to the previous one.
 */
#include "drawn_texts.hpp"

namespace vessik::app {
namespace {
thread_local DrawnTexts* current = nullptr;
}

DrawnTexts::DrawnTexts() : outer_(current) { current = this; }

DrawnTexts::~DrawnTexts() { current = outer_; }

void DrawnTexts::report(const QString& text) {
  if (current && !text.isEmpty()) current->texts_.append(text);
}

}  // namespace vessik::app
