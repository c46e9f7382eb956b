#pragma once
// A share clip job as the app's models hold it: made, it starts; dropped, it stops and waits.

#include "Vessik/run/run_services.hpp"
#include "engine/media/share_clip.hpp"

namespace vessik::app {

struct ShareClipVideoJob : ShareVideoJob {
  ShareClipVideoJob(media::ShareClipOrder order, Sharing::VideoDone done)
      : job(std::move(order), std::move(done)) {}
  media::ShareClipJob job;
};

}  // namespace vessik::app
