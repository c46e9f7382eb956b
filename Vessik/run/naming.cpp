// Camera names and how copies are filed.
#include <QPointer>

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

void RunModel::askCameraNameIfNew(const MountedVolume&, const CardCamera& camera) {
  if (!state_.isNewCamera || state_.nameQuestion || !camera.model ||
      camera.preset.id == CameraPreset::other().id || !services_.assistant)
    return;
  const std::optional<std::string> brain = services_.assistant->brainName();
  if (brain && services_.trace && services_.trace->isOn())
    services_.trace->begin("agent.name", DemoWorker::agent,
                           *brain + ": what do photographers call a " + camera.preset.make + " " +
                               *camera.model + "?");
  // The question itself goes out from the event loop, also when only rules answer.
  QPointer<RunModel> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->askCameraName();
      },
      Qt::QueuedConnection);
}

}  // namespace vessik::app
