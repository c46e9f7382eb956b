#include "sort_sharing.hpp"

#include <future>

#include "engine/media/share_clip.hpp"
#include "look/hub_share_card.hpp"
#include "share_clip_video_job.hpp"

namespace vessik::app {

namespace {

class SortShareWriters : public SortSharing {
 public:
  explicit SortShareWriters(std::filesystem::path caches) : caches_(std::move(caches)) {}

  std::optional<std::filesystem::path> writeVideo(const HubShareData& data) override {
    std::promise<std::optional<std::filesystem::path>> ended;
    auto job = startVideo(
        data, [&](std::optional<std::filesystem::path> clip) { ended.set_value(std::move(clip)); });
    return ended.get_future().get();
  }
  std::optional<std::filesystem::path> writePNG(const HubShareData& data) override {
    return writeHubSharePNG(data, caches());
  }
  std::unique_ptr<ShareVideoJob> startVideo(const HubShareData& data,
                                            Sharing::VideoDone done) override {
    return std::make_unique<ShareClipVideoJob>(hubShareClipOrder(data, caches()), std::move(done));
  }

 private:
  std::filesystem::path caches() const { return caches_.empty() ? shareCachesFolder() : caches_; }
  std::filesystem::path caches_;
};

}  // namespace

std::shared_ptr<SortSharing> sortSharing(std::filesystem::path caches) {
  return std::make_shared<SortShareWriters>(std::move(caches));
}

}  // namespace vessik::app
