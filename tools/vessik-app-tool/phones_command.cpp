/*
 * Reads an optional time limit, prints the watcher's state once, then prints it again from the
 * change callback while the event loop runs. The callback is set before the watcher starts, so a
 * change told during the start is printed too.
 */
#include "phones_command.hpp"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Vessik/devices/phone_watcher.hpp"
#include "engine/core/json.hpp"
#include "engine/core/text.hpp"

using namespace vessik;
using namespace vessik::app;

int runPhones(const std::vector<std::string>& args, QCoreApplication& app) {
  if (args.size() > 1) return 2;
  if (args.size() == 1) {
    char* end = nullptr;
    double seconds = std::strtod(args[0].c_str(), &end);
    // strtod leaves end at the start when it read nothing, and before the terminator when text
    // follows the number, as in "5s".
    if (end == args[0].c_str() || *end != '\0' || seconds < 0) return 2;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
  }
  PhoneWatcher watcher;
  const auto print = [&watcher] {
    json::Value line = json::Value::object();
    line["state"] = PhoneWatcher::caseName(watcher.state().kind).toStdString();
    if (watcher.state().kind != PhoneWatcher::State::Case::none) {
      line["name"] = replacingInvalidUtf8(watcher.state().name);
    }
    std::printf("%s\n", json::writeLine(line).c_str());
    std::fflush(stdout);
  };
  watcher.onChange = print;
  print();
  watcher.start({});
  app.exec();
  return 0;
}
