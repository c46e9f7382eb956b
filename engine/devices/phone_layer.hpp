#pragma once
// The system's phone layer offered over a folder: libgphoto2's Directory Browse driver stands in
// for a phone's PTP listing and downloads (it lists only media types it knows: JPG, MOV and PNG,
// not HEIC or AAE). For tools and tests; the app's phones come from PhoneBrowser::system().

#include <filesystem>
#include <memory>

#include "engine/devices/phone_device.hpp"

namespace vessik {

/// Reports one phone, named after the folder, once started.
std::shared_ptr<PhoneBrowser> folderPhoneBrowser(const std::filesystem::path& folder);

struct OpenedPhone {
  std::shared_ptr<PhoneBrowser> browser;  // keep it while the device is used
  std::shared_ptr<PhoneDevice> device;
};

/// The folder's phone with its session open and its catalog read. Blocks; throws
/// std::runtime_error with libgphoto2's reason when the session does not open.
OpenedPhone openFolderPhone(const std::filesystem::path& folder);

}  // namespace vessik
