#pragma once
// The steps of a run, numbered in their order. A failure report names the step
// that failed by its number.

#include <cstddef>
#include <cstdint>

namespace bramwick {

enum class RunStep : std::uint16_t {
    SwitchOffBreakKey = 1,
    ClearScreen = 2,
    LoadSettings = 3,
    BuildTitlePad = 4,
    ShowProgress = 5,
    ScanCallerLog = 6,
    RankByCount = 7,
    WriteAnsiBulletin = 8,
    ClearScreenAgain = 9,
    WritePlainBulletin = 10,
    End = 11,
    // A listing run's own, after the ranking: the list to standard output.
    ListRanking = 12,
    // The usage or the version to standard output; no report names it.
    PrintReply = 13,
};

// As many as there are steps, for what is kept step by step.
inline constexpr std::size_t runStepCount = static_cast<std::size_t>(RunStep::PrintReply) + 1;

}  // namespace bramwick
