#pragma once
// A stand-in for the notes describer: the real library-notes run, but each file's look is
// replaced by a wait of a given time and a note dated by the file's modification time.

#include "Vessik/run/run_services.hpp"

namespace vessik::app {

/// secondsPerFile below 0 counts as 0.
std::shared_ptr<NotesDescriber> timedDescriber(double secondsPerFile);

}  // namespace vessik::app
