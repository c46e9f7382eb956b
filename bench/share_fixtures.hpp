#pragma once
// The run the share benchmarks draw: a claim ticket for 248 clips carried to two drives.

#include "Vessik/run/run_services.hpp"

namespace vessik::bench {

inline app::TicketShareData sampleTicket() {
  app::TicketShareData data;
  data.number = 1234;
  data.camera = "Sony A7 IV";
  data.count = 248;
  data.countLabel = "clips carried";
  data.copies = "2 drives";
  data.size = "61.2 GB";
  data.date = Date{1'765'600'000};
  data.rings = 2;
  return data;
}

}  // namespace vessik::bench
