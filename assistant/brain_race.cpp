/*
 * Formats the time-out text once; {:g} writes 2.0 as "2".
 */
#include "assistant/brain_race.hpp"

#include <fmt/format.h>

namespace vessik::agent {

FlowTimeout::FlowTimeout(double seconds)
    : text_(fmt::format("too slow: no answer in {:g} s", seconds)) {}

}  // namespace vessik::agent
