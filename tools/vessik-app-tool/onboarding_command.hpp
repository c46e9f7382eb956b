#pragma once

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* onboardingUsage =
    "       vessik-app-tool onboarding [--store DIR] [--brain STATE] [--volumes JSON]\n"
    "                                  [--notify present|absent] OP...\n"
    "         ops: ring | forward | back | skip | go STEP | rules | finish | name TEXT |\n"
    "              cycle ROW +1|-1 | focus +1|-1 | outfit NAME | shuffle | camera ID |\n"
    "              allow-volumes | allow-notifications | look-notifications | wait SECONDS\n";

/// The real flow's model and store on a manual clock, with a recording bell and opener. 0 when
/// every op ran, 1 when the private bus would not start, 2 for bad arguments.
int runOnboarding(const std::vector<std::string>& args, QCoreApplication& app);
