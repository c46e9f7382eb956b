#pragma once
// The progress figures every copying job reports: bytes, rate and time left.

#include <cstdint>

#include "engine/backup/records/engine_event.hpp"

namespace vessik {

/// The progress of a job that has done bytesDone of bytesTotal in elapsedSeconds: the rate is
/// bytesDone / max(0.001, elapsed); secondsLeft is the rest at that rate, cut to a whole number (0
/// without a rate); mbPerSecond is the rate in decimal megabytes to one decimal, halves away from
/// zero.
ProgressEvent progressAt(std::int64_t bytesDone, std::int64_t bytesTotal, double elapsedSeconds);

}  // namespace vessik
