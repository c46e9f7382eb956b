#pragma once
// A small option parser for the tool's commands: "--name value", "--name=value" and "--flag";
// everything else is positional, and "--" ends the options. A value option may be repeated.

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

class Options {
 public:
  /// nullopt (after a line on stderr) for an unknown option or a value option without a value.
  static std::optional<Options> parse(const Args& args, std::set<std::string> valueOptions,
                                      std::set<std::string> flags = {}) {
    Options out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
        if (arg == "--") {
          optionsEnded = true;
          continue;
        }
        out.positional_.push_back(arg);
        continue;
      }
      std::string name = arg.substr(2);
      std::optional<std::string> value;
      if (auto equals = name.find('='); equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
      }
      if (flags.count(name) && !value) {
        out.flags_.insert(name);
      } else if (valueOptions.count(name)) {
        if (!value) {
          if (i + 1 >= args.size()) {
            std::fprintf(stderr, "vessik-engine: --%s needs a value\n", name.c_str());
            return std::nullopt;
          }
          value = args[++i];
        }
        out.values_[name].push_back(*value);
      } else {
        std::fprintf(stderr, "vessik-engine: unknown option --%s\n", name.c_str());
        return std::nullopt;
      }
    }
    return out;
  }

  /// The last value given for the option.
  std::optional<std::string> value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second.back();
  }
  /// Every value given for the option, in order.
  std::vector<std::string> values(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
  }
  std::string valueOr(const std::string& name, std::string fallback) const {
    return value(name).value_or(std::move(fallback));
  }
  bool flag(const std::string& name) const { return flags_.count(name) > 0; }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

/// A path the command was given, made absolute against the working folder and lexically normal
/// (a trailing "/" dropped), as it is read: what a job keeps of it (a journal's partial names, a
/// copy's root) must name the same file from any working folder.
inline std::filesystem::path absoluteArgument(const std::string& text) {
  std::filesystem::path path = std::filesystem::absolute(text).lexically_normal();
  if (path.has_parent_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

}  // namespace vessik::tool
