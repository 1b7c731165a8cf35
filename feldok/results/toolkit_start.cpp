/*
 * Starts the toolkit by announcing its version, checking the number of MD-files, setting up the
 * array slots and opening the library underneath. The order matters: the count is checked before
 * any table is sized by it, and the slots are set up before OPEN00 runs. The outcome is kept in
 * the toolkit state of the results context, where later calls find it.
 */
#include "feldok/results/toolkit_start.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

#include "feldok/files/system_start.hpp"
#include "feldok/results/array_slots.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/messages.hpp"
#include "frame/stores.hpp"

namespace feldok {
namespace {

constexpr std::int32_t kStandardInput = 5;
constexpr std::int32_t kLevelInformation = 0;
constexpr std::int32_t kLevelError = 2;

void error_return(frame::FrameContext& fc, std::int32_t ierr) {
  frame::MSGPUT(fc, "ERROR RETURN FROM JXTTOL, ERROR FLAG = $$$$$$ ");
  frame::MSGINT(fc, ierr);
  frame::MSGUSE(fc, kLevelError);
}

// The three lines are put but not issued: the caller first supplies the numbers for the $ fields
// of the detail line, if it has any, and then calls MSGUSE.
void refused(frame::FrameContext& fc, std::string_view reason, std::string_view detail) {
  frame::MSGPUT(fc, "*****    PLIDKIT ACCESS IS REFUSED      *****");
  frame::MSGPUT(fc, reason);
  frame::MSGPUT(fc, detail);
}

// The identity record as the start asks for it (fields of 7, 100, 10, 10, 100 and 11 characters).
void fill_identity(ToolkitIdentity& id) {
  TOLVRS(id.name.span(), id.title.span(), id.version.span(), id.update.span(), id.notes.span(), id.date.span());
}

}  // namespace

void JXTTOL(ResultsContext& rc, std::int32_t& IW, std::int32_t& IWSTART, std::int32_t& NARR,
            std::span<std::int32_t> MCDFU, std::int32_t& NMD, std::span<std::int32_t> MMDFU, std::int32_t& IERR) {
  FileSystemContext& fs = rc.fs;
  frame::FrameContext& fc = fs.fc;
  ToolkitState& tk = rc.toolkit;

  if ((ISTF00(fs) & 1) == 0 && ISTC00(fs) > 0) {
    // A start that failed stays failed: every later call returns its status with the error-return line,
    // so that a caller that ignored the first answer cannot take the toolkit for started.
    if (tk.start_status != 0) IERR = tk.start_status;
    if (IERR != 0) error_return(fc, IERR);
    return;
  }
  NXST00(fs);

  // UNITNO receives local copies, so the caller's IW cannot change here.
  std::int32_t input_unit = kStandardInput, output_unit = IW;
  frame::UNITNO(fc, 1, input_unit, output_unit);

  fill_identity(tk.identity);
  frame::MSGPUT(fc, "Plidkit    version $$$$$$$$ $$$$$$$$$$$");
  // The version field holds 10 characters, and the message has room for 8 of them.
  frame::MSGTXT(fc, tk.identity.version.view().substr(0, 8));
  frame::MSGTXT(fc, tk.identity.date.view());
  frame::MSGUSE(fc, kLevelInformation);
  frame::MSGPUT(fc, " ");
  frame::MSGUSE(fc, kLevelInformation);

  if (NMD > kMaxMdFiles) {
    refused(fc, "*****   TOO MANY MD-FILES SPECIFIED     *****", "*****      NMD= $$$$$$$, MAX= $$$$$     *****");
    frame::MSGINT(fc, NMD);
    frame::MSGINT(fc, kMaxMdFiles);
    frame::MSGUSE(fc, kLevelInformation);
    IERR = -1;
    tk.start_status = IERR;
    error_return(fc, IERR);
    return;
  }
  IERR = 0;

  // Without the quiet start, IWSTART is the print unit just while the start runs; the assignment
  // after OPEN00 sets it to IW in both cases.
  if (IWSTART == -1) {
    fs.IW = IW;
    fs.IPSWCD = -1;
    fs.IPSWMD = -1;
    fs.IPSWAL = -1;
    fs.IPSWSA = -1;
  } else {
    fs.IW = IWSTART;
  }
  if (NARR == 10) NARR = 30;

  // The registry has 99 slots; a larger NARR opens all of them and no more.
  tk.internal_slots = set_up_slots(rc, NARR);

  const auto files = static_cast<std::size_t>(std::max(NMD, 0));
  assert(MMDFU.size() >= files && MCDFU.size() >= 2);
  tk.NMD = NMD;
  tk.md_units.assign(files, 0);
  tk.words_per_sector.assign(files, 1);
  // Negative units are held as 0 for the moment, because the list given to OPEN00 is copied from
  // this table. The loop after the call puts the absolute values in: -12 reaches the library as 0
  // and ends up as 12.
  for (std::size_t i = 0; i < files && i < MMDFU.size(); ++i) tk.md_units[i] = std::max(MMDFU[i], 0);

  std::vector<std::int64_t> units = tk.md_units;
  std::vector<std::int64_t> cd{MCDFU[0], MCDFU[1]};
  std::int64_t NCDA = NARR, NMDF = NMD, NSF = 0, NWR = 0;
  OPEN00(fs, NCDA, NMDF, NSF, NWR, {}, tk.words_per_sector, cd, units, {});
  fs.IW = IW;
  // Widening to 64 bits before taking the absolute value keeps the lowest 32-bit number
  // representable.
  for (std::size_t i = 0; i < files && i < MMDFU.size(); ++i) tk.md_units[i] = std::abs(std::int64_t{MMDFU[i]});

  // There is no return in this branch, so a failed start also reaches the assignment below and is
  // remembered for later calls.
  if (fs.IERR < 0) {
    refused(fc, "*****    CANNOT INITIATE I/O SYSTEM     *****", "*****        (  FELDOK/GVR  )           *****");
    frame::MSGUSE(fc, kLevelInformation);
    IERR = static_cast<std::int32_t>(fs.IERR);  // its low 32 bits
    error_return(fc, IERR);
  }
  tk.start_status = IERR;
}

}  // namespace feldok
