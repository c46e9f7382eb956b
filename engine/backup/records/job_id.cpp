#include "engine/backup/records/job_id.hpp"

#include <cstdint>
#include <cstdio>
#include <random>

#include "engine/core/dates.hpp"

namespace vessik {

std::string makeJobId() {
  // The first group of a version-4 UUID is 32 random bits.
  thread_local std::random_device device;
  const std::uint32_t random = device();
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", random);
  return formatDate(Date::now(), "yyyyMMdd-HHmmss", {}, "en_US_POSIX") + "-" + hex;
}

}  // namespace vessik
