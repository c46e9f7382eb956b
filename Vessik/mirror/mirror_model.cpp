#include "Vessik/mirror/mirror_model.hpp"

namespace vessik::app {

void MirrorModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

}  // namespace vessik::app
