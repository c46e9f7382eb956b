#pragma once
// `vessik-app-tool text FUNCTION ARG...`: one of the run's word helpers, printed as one JSON value.

#include <string>
#include <vector>

inline constexpr const char* textUsage =
    "       vessik-app-tool text FUNCTION ARG...\n"
    "         functions: byteText N | durationText S | listPhrase A... |\n"
    "              clipRangeText F L D | shortDateText ISO | speedText RATE SECONDS |\n"
    "              folderTitle PATH | verdictLine JSON | distinctVolumeName NAME TITLE |\n"
    "              prefixFromName NAME | fromPattern PATTERN | monthExample STYLE |\n"
    "              pattern LAYOUT STYLE | gigabyteFigure BYTES\n";

/// 0 on success, 1 when an argument cannot be read (an {"error"} line), 2 for an unknown function.
int runText(const std::vector<std::string>& args);
