#include "feldok/files/system_start.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_open.hpp"
#include "feldok/files/control_parameters.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_open.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/files/save_files.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {

namespace {

// The identity record of the library.
constexpr std::string_view kName = "FELDOK";
constexpr std::string_view kTitle = "General Finite Element Library";
constexpr std::string_view kVersion = "D8.4-02";
constexpr std::string_view kNote = "";
constexpr std::string_view kSpecial = "";
constexpr std::string_view kReleaseDateTime = "30-MAR-2011 11:01";

// Most CD-arrays, MD-files and save files of one start.
constexpr std::int64_t kMaxArrays = 200;
constexpr std::int64_t kMaxSaveFiles = 25;
// Fewest CD-arrays while an MD-file has a unit (the allocation accounts live in CD-array 10).
constexpr std::int64_t kAccountArrays = 10;
// Words of a save-file record beyond twice its length that the integer work area must also hold.
constexpr std::int64_t kSaveRecordOverhead = 111;
// The shortest file area in which the pool's control block can be laid out, so that the pool start can
// at least report an area too small for its buffers.
constexpr std::int64_t kSmallestFileArea = 2;

void put_text(std::span<char> field, std::string_view text) {
  std::fill(field.begin(), field.end(), ' ');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

// The values of one of the caller's arrays that the trace shows (no more than the array holds).
std::span<const std::int64_t> shown(std::span<std::int64_t> a, std::int64_t count) {
  const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), a.size());
  return {a.data(), n};
}

struct Arguments {
  std::int64_t NCDA, NMDF, NSF, NWR;
  std::span<std::int64_t> MNWSR, MNWS, MCDFU, MMDFU, MSFU;
};

// The entry trace: the counts, then each argument list that is not empty.
void entry_trace(PrintUnit& out, const Arguments& a) {
  out.write("(/5X,'ENTERING OPEN00 : NCDA=',I4,' NMDF=',I4,' NSF=',I4,' NWR=',I5)", a.NCDA, a.NMDF, a.NSF, a.NWR);
  auto list = [&out](std::string_view label_layout, std::span<const std::int64_t> values) {
    if (values.empty()) return;
    out.write(label_layout);
    out.write("(5X,20I6)", values);
  };
  list("(/5X,' MNWSR=')", shown(a.MNWSR, a.NSF));
  list("(/5X,' MNWS=')", shown(a.MNWS, a.NMDF));
  if (a.NCDA > 0) list("(/5X,' MCDFU=')", shown(a.MCDFU, 2));
  list("(/5X,' MMDFU=')", shown(a.MMDFU, a.NMDF));
  list("(/5X,' MSFU=')", shown(a.MSFU, a.NSF));
}

// The first failing check of the counts and units, or 0.
std::int64_t first_failed_check(const FileSystemContext& fs, const Arguments& a) {
  if (a.NCDA < 0 || a.NCDA > kMaxArrays) return -2;
  if (a.NMDF < 0 || a.NMDF > kMaxStartFiles) return -3;
  if (a.NSF > kMaxSaveFiles) return -4;
  bool blocked_file = false;
  for (std::int64_t i = 1; i <= a.NMDF; ++i) blocked_file = blocked_file || caller_entry(a.MNWS, i, "MNWS") > 0;
  // The buffer size is tested against LENGT also without CD-arrays or blocked files when the file area
  // is shorter than the pool's control block (words 2 and 3 at the least): no buffer size is below such a
  // LENGT, and the pool could neither be built there nor report that it cannot.
  const bool tested = a.NCDA > 0 || blocked_file || fs.LENGT < kSmallestFileArea;
  if (tested && (fs.NWR <= 0 || fs.NWR >= fs.LENGT)) return -5;
  for (std::int64_t i = 1; i <= a.NSF; ++i) {
    const std::int64_t length = caller_entry(a.MNWSR, i, "MNWSR");
    if (length <= 0 || 2 * length + kSaveRecordOverhead > fs.NIWORK) return -6;
  }
  if (a.NCDA > 0 && (caller_entry(a.MCDFU, 1, "MCDFU") < 0 || caller_entry(a.MCDFU, 2, "MCDFU") < 0)) return -8;
  bool file_on_unit = false;
  for (std::int64_t i = 1; i <= a.NMDF; ++i) file_on_unit = file_on_unit || caller_entry(a.MMDFU, i, "MMDFU") > 0;
  if (file_on_unit && a.NCDA < kAccountArrays) return -2;
  return 0;
}

void error_return(FileSystemContext& fs, PrintUnit& out, const Arguments& a) {
  out.write("(///' *** ERROR RETURN FROM OPEN00 ***'//5X,'ERROR FLAG =',I3)", fs.IERR);
  entry_trace(out, a);
  if (fs.IPSWAL > 2) out.write("(/5X,'LEAVING OPEN00')");
}

}  // namespace

void VERS00(FileSystemContext& fs, std::span<char> TEXT) {
  (void)fs;
  std::string text(kName);
  text.resize(7, ' ');
  text += kVersion;
  text += '/';
  text += kReleaseDateTime.substr(0, 11);
  text += kName == "FELDOKS" ? "/SP" : "/DP";
  put_text(TEXT, text);
}

void VERI00(FileSystemContext& fs, std::span<char> NAME, std::span<char> TITLE, std::span<char> VERSION,
            std::span<char> NOTE, std::span<char> SPECIAL, std::span<char> DATE) {
  (void)fs;
  put_text(NAME, kName);
  put_text(TITLE, kTitle);
  put_text(VERSION, kVersion);
  put_text(NOTE, kNote);
  put_text(SPECIAL, kSpecial);
  put_text(DATE, kReleaseDateTime.substr(0, 11));
}

void NXST00(FileSystemContext& fs) { ++fs.start.counter; }
std::int64_t ISTC00(const FileSystemContext& fs) { return fs.start.counter; }
void SSTF00(FileSystemContext& fs, std::int64_t FLAG) { fs.start.flag = static_cast<std::int32_t>(FLAG); }
std::int64_t ISTF00(const FileSystemContext& fs) { return fs.start.flag; }

void OPEN00(FileSystemContext& fs, std::int64_t& NCDA, std::int64_t& NMDF, std::int64_t& NSF, std::int64_t& NWR,
            std::span<std::int64_t> MNWSR, std::span<std::int64_t> MNWS, std::span<std::int64_t> MCDFU,
            std::span<std::int64_t> MMDFU, std::span<std::int64_t> MSFU) {
  PrintUnit out(fs);
  // From here on the file area and the pool have their shape for the run.
  fs.start.opened = true;

  // 1-2: the error flag, the version text, the restart start.
  fs.IERR = 0;
  std::array<char, kVersionTextLength> version{};
  VERS00(fs, version);
  fs.start.restart = NSF < 0;
  if (NSF < 0) NSF = -NSF;

  // 3-4: the control information and the entry trace.
  if (fs.IPSWAL >= 0) {
    out.write("('1    CONTROL INFORMATION FROM FELDOK DATA HANDLING SYSTEM.'/5X,53('*')//"
              "5X,'Subroutine library version : ',A)",
              platform::trimmed(std::string_view(version.data(), version.size())));
  }
  Arguments args{NCDA, NMDF, NSF, NWR, MNWSR, MNWS, MCDFU, MMDFU, MSFU};
  if (fs.IPSWAL > 2) entry_trace(out, args);

  // 5: the counts of the start; the file area is laid out from its bottom.
  fs.NCDA = NCDA;
  fs.NMDF = NMDF;
  fs.NSF = NSF;
  lay_out_file_area(fs);
  fs.start.NEXT = 0;
  fs.area = FileAreaCounts{};

  // 6: the buffer size.
  if (NWR <= 1) {
    NWR = fs.NWR;
  } else {
    fs.NWR = NWR;
  }
  args.NWR = NWR;
  if (fs.IPSWAL >= 0) out.write("()");

  // 8: the checks, the first failure wins.
  fs.IERR = first_failed_check(fs, args);
  if (fs.IERR != 0) {
    error_return(fs, out, args);
    return;
  }

  // 9-12: the files and the pool.
  fs.started = true;
  if (NMDF > 0) {
    MDOP00(fs, NMDF, NWR, MNWS, MMDFU, fs.start.LMAX.storage());
    if (fs.IERR >= 0) {
      if (fs.IPSWAL >= 0) out.write("()");
      NWR = fs.NWR;
    }
  }
  if (fs.IERR >= 0 && NSF > 0) {
    SAOP00(fs, NSF, MNWSR, MSFU);
    if (fs.IERR >= 0 && fs.IPSWAL >= 0) out.write("()");
  }
  if (fs.IERR >= 0 && NCDA > 0) {
    if (fs.start.restart) NCDA = -NCDA;
    CDOP00(fs, NCDA, NWR, MCDFU);
  }
  if (fs.IERR >= 0) BUOP01(fs);
  // 13: the allocation accounts (with CD-array 10 on the two CD files) and the control information of
  // the MD-files. A restart start takes the accounts over from the CD-file; its files are scratch files
  // like those of every start, so it finds the storage empty.
  if (fs.IERR >= 0 && NCDA > 0) {
    const std::span<std::int64_t> LMAX = fs.start.LMAX.storage();
    if (caller_entry(MCDFU, 1, "MCDFU") > 0 && caller_entry(MCDFU, 2, "MCDFU") > 0) {
      if (fs.start.restart) {
        ALRE03(fs, NWR, MMDFU, LMAX);
      } else {
        ALOP03(fs, NWR, MMDFU, LMAX);
      }
      if (fs.IERR >= 0 && fs.IPSWAL >= 0) out.write("()");
    }
    if (fs.IERR >= 0 && !fs.start.restart) {
      SCRP02(fs, NWR, MMDFU, LMAX);
      if (fs.IERR >= 0 && fs.IPSWAL >= 0) out.write("()");
    }
  }
  if (fs.IERR < 0) {
    fs.IERR = -1;
    args.NWR = NWR;
    error_return(fs, out, args);
    return;
  }

  // 14.
  if (fs.IPSWAL > 2) out.write("(/5X,'LEAVING OPEN00')");
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

}  // namespace feldok
