/*
 * Collects a container's metadata entries into a map, opening regular files alone and closing the
 * container before it returns.
 */
#include "engine/media/clip_tags.hpp"

#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace vessik::media {

std::optional<std::map<std::string, std::string>> readClipTags(const std::filesystem::path& file) {
  struct stat st {};
  // A FIFO or device node would block the reader.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::map<std::string, std::string> tags;
  const AVDictionaryEntry* entry = nullptr;
  // Passing the previous entry back resumes the walk after it. emplace keeps the first value when
  // a key occurs twice.
  while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    if (entry->key && entry->value) tags.emplace(entry->key, entry->value);
  avformat_close_input(&context);
  return tags;
}

}  // namespace vessik::media
