#pragma once
// A stand-in for the notes describer: the real library-notes run, but each file's look is
// replaced by a wait of a given time, one file after another, and a note dated by the file's
// modification time.

#include <functional>

#include "Vessik/run/run_services.hpp"

namespace vessik::app {

/// secondsPerFile below 0 counts as 0. wait is called on the describing thread with the seconds
/// of each file and returns once they have passed; a plain sleep when null.
std::shared_ptr<NotesDescriber> timedDescriber(double secondsPerFile,
                                               std::function<void(double)> wait = nullptr);

}  // namespace vessik::app
