#pragma once
// Which files of a card a plan asks the capture-date provider about, so that their dates can be
// read before the plan asks for them one at a time.

#include <filesystem>
#include <vector>

#include "engine/backup/records/run_request.hpp"

namespace vessik {

/// The media files of the request's folder source that a plan of it dates by their own metadata
/// (files the request's presets keep as media, of a size above 0), in listing order; empty for
/// a source that is not a folder. Never fails: an unreadable card gives fewer.
std::vector<std::filesystem::path> filesDatedBy(const RunRequest& request);

}  // namespace vessik
