#pragma once

#include <string>

namespace vessik {

/// "yyyyMMdd-HHmmss" of now in the local time zone (POSIX locale), "-", and the first eight
/// lower-case hexadecimal digits of a new random UUID: 24 characters. Ids made within one second
/// differ only in their last eight characters. Names job journals, staging folders and move logs.
std::string makeJobId();

}  // namespace vessik
