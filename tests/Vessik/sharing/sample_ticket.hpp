#pragma once
// A claim ticket for 248 clips carried to two drives: the run the sharing tests and benchmarks
// draw.

#include "Vessik/run/run_services.hpp"

namespace vessik::app::test {

inline TicketShareData sampleTicket() {
  TicketShareData data;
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

}  // namespace vessik::app::test
