// The toolkit start JXTTOL: once per run, before any other routine of the toolkit or the results layer.
// It prints the toolkit's version line, sets up the slot registry for NARR arrays (10 becomes 30, written
// back), keeps the absolute unit of each MD-file for the later open of direct-access results files, and
// starts the library (OPEN00) with the MD-files' places reserved (a negative unit reaches it as 0).
// IWSTART -1 keeps the library quiet: its print unit becomes IW and its four layer print switches -1 for
// the rest of the run.
// IERR: 0 started; -1 NMD above 99; the library's error flag when its start failed. A later call does
// nothing and returns the first call's outcome.
#pragma once

#include <cstdint>
#include <span>

namespace feldok {

struct ResultsContext;

inline constexpr std::int32_t kMaxMdFiles = 99;

void JXTTOL(ResultsContext& rc, std::int32_t& IW, std::int32_t& IWSTART, std::int32_t& NARR,
            std::span<std::int32_t> MCDFU, std::int32_t& NMD, std::span<std::int32_t> MMDFU, std::int32_t& IERR);

}  // namespace feldok
