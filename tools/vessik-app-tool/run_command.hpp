#pragma once
// `vessik-app-tool run`: the run model built as start-up does over fixture volumes, the card
// checked in and planned (with the real engine or replayed), printing what changes as JSON lines.

#include <QCoreApplication>
#include <string>
#include <vector>

inline constexpr const char* runUsage =
    "       vessik-app-tool run (--card DIR | --phone-fixture DIR) [--card-name N]\n"
    "            [--card-uuid U] [--drive LABEL=DIR[@UUID]]... [--copies N] [--store DIR]\n"
    "            [--roots DIR,...] [--autopilot] [--trace] [--free LABEL=BYTES]\n"
    "            [--total LABEL=BYTES] [--internal LABEL] [--same-disk L1,L2]\n"
    "            [--replay-plan FILE] [--replay-archive JSON] [--at S:ACTION]...\n"
    "            [--watch NAME]... [--for S] [--go] [--active] [--eject-fails]\n"
    "            [--reading JSON]... [--folder DIR]\n"
    "            [--replay-run FILE] [--replay-fill FILE] [--replay-parity JSON]\n"
    "            [--corrupt-write REL:COPY[:ATTEMPT]]... [--pull-drive REL:COPY]...\n"
    "            [--quit-in REL] [--hold-hash]\n"
    "            [--review-flags JSON] [--describe-seconds S] [--until notes|share]\n"
    "         actions: set:NAME=JSON | checkin:LABEL | plug:LABEL=DIR[@UUID] | unplug:LABEL |\n"
    "              choose:N | reply:TEXT | rename-place:FOUND=NAME |\n"
    "              pause | resume | stop | eject | try-again | carry-again | plan-again |\n"
    "              leave | fill | turn-on-autopilot | second-copy-later |\n"
    "              export:PATH | ask:TEXT | rename:NAME | decline-autopilot | stop-nudge |\n"
    "              reveal:FOLDER | open-copy | notes\n";

/// 0 when the run ended as asked; 1 on a bad argument or action (an {"error"} line); 2 for a
/// usage error.
int runRun(const std::vector<std::string>& args, QCoreApplication& app);
