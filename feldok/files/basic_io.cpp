#include "feldok/files/basic_io.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/library_messages.hpp"
#include "feldok/files/print_unit.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "platform/new_file_backup.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// The status keywords of ICAT00 by status code.
std::string_view keyword_of(std::int64_t ISTAT) {
  switch (ISTAT) {
    case kIstatNew: return "NEW";
    case kIstatOld: return "OLD";
    case kIstatUnknown: return "UNKNOWN";
    case kIstatScratch: return "SCRATCH";
    case kIstatRead: return "READ";
    default: return {};
  }
}

bool has_path(std::string_view name) { return name.find_first_of("/\\:") != std::string_view::npos; }

std::string trimmed(std::string_view text) {
  return std::string(text.substr(0, static_cast<std::size_t>(frame::LENTRM(text))));
}

// Formats one line into a report's line buffer.
template <class... A>
void put_line(FileSystemContext& fs, ReportLine& line, std::string_view layout, const A&... a) {
  const auto items = platform::out_items(a...);
  platform::write_internal(fs.fc.io.formats(), line.span(), layout, items);
}

// The status a failed direct opening returns, by the system error number: the reason lines of MAOP02
// name them. A failure without a finer cause is -13 when the opening would create the file, else -1.
std::int64_t open_failure_status(std::int64_t err, std::int64_t mode) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return kOpenNoSpace;
    case EAGAIN: return kOpenLocked;
    case ENOENT: return kOpenNotFound;
    case EEXIST: return kOpenExists;
    case EACCES:
    case EPERM: return kOpenProtection;
    case ENAMETOOLONG: return kOpenNameTooLong;
    case EROFS: return kOpenReadOnly;
    default: return mode == kIstatOld || mode == kIstatRead ? kOpenFailed : kOpenNotCreated;
  }
}

// The first n words of a caller's array: the array must hold them (checked in every build).
std::span<std::int64_t> caller_words(std::span<std::int64_t> A, std::int64_t n, const char* routine) {
  if (n < 0 || static_cast<std::uint64_t>(n) > A.size()) {
    const std::int64_t index[1] = {n};
    const std::int32_t extent[1] = {static_cast<std::int32_t>(std::min<std::size_t>(A.size(), INT32_MAX))};
    platform::index_outside(routine, index, extent);
  }
  return A.first(static_cast<std::size_t>(n));
}

constexpr std::string_view kReadHeader = " ** ERROR ** : Error detected in IOUT00( module IINP00) ";
constexpr std::string_view kWriteHeader = " ** ERROR ** : Error detected in IOUT00 ";
constexpr std::string_view kCioReadHeader = " *** ERROR ***  Error detected in IOUT00( module IINP00) ";
constexpr std::string_view kCioWriteHeader = " *** ERROR ***  Error detected in IOUT00 ";

// The report of a failed CIO transfer of `count` words at word address `at` through `handle`: DONE, the
// file, the position, the length and the system's error number, then the system's reason.
void report_failed_transfer(FileSystemContext& fs, bool write, std::int64_t done, std::int64_t handle,
                            std::int64_t at, std::int64_t count, std::int64_t err) {
  ReportLine line;
  if (write) {
    put_line(fs, line,
             "(5X,'Error status from direct access CIO write:',I5,' File',I10,' Pointer',I15,' Length',I10,"
             "' Errno:',I10)",
             done, handle, at, count, err);
  } else {
    put_line(fs, line,
             "(5X,'Error status from direct access CIO read:',I5,' File',I5,' Pointer',I15,' Length',I10,"
             "' Errno:',I10)",
             done, handle, at, count, err);
  }
  report_line(fs, write ? kCioWriteHeader : kCioReadHeader, line, ReportMarker::AfterMessage);
  report_errno(fs, line, err);
}

// The one body of IINP00 and IOUT00: a negative INDU is a write.
std::int64_t transfer(FileSystemContext& fs, std::int64_t INDU, std::int64_t N, std::span<std::int64_t> A,
                      std::int64_t IP, std::int64_t INDT) {
  const bool write = INDU < 0;
  const std::int64_t indu = write ? -INDU : INDU;
  // Index 0 carries no sign: it is reported under the read header.
  const std::string_view header = write ? kWriteHeader : kReadHeader;
  ReportLine line;
  if (indu == 0) {
    put_line(fs, line, "(5X,'INDU equal 0 ',I10)", std::int64_t{0});
    report_line(fs, header, line, ReportMarker::AfterMessage);
    return kTransferRefused;
  }
  const std::int64_t nws = packet_word(fs, indu, packet::kSectorWords);
  if (nws <= 0 || IP < 0 || IP % nws != 0) {
    put_line(fs, line, "(5X,'Transfer address not at start of sector : ',I10)", IP);
    report_line(fs, header, line, ReportMarker::AfterMessage);
    return kTransferRefused;
  }
  if (N == 0) {
    put_line(fs, line, "('     Warning: Called with zero words')");
    report_line(fs, header, line, ReportMarker::AfterMessage);
    return 0;
  }

  const std::int64_t handle = packet_word(fs, indu, packet::kHandle);
  std::int64_t done = 0;
  std::int64_t err = 0;
  std::int64_t at = IP;     // word address of the transfer that is reported when it fails
  std::int64_t count = N;   // its length in words
  if (write) {
    if (N < 0) {
      CioTransfer(fs, handle, kCioWrite, IP, N, {}, err, done);
    } else {
      // Whole sectors: the caller's N words, then (for a last part sector) that sector made up with IZERO
      // in a sector of our own, so that nothing beyond the caller's words is read.
      const auto words = caller_words(A, N, "IOUT00");
      const std::int64_t whole = N / nws * nws;
      if (whole > 0) {
        count = whole;
        CioTransfer(fs, handle, kCioWrite, IP, whole, words.first(static_cast<std::size_t>(whole)), err, done);
      }
      if (N > whole && (whole == 0 || done == whole)) {
        std::vector<std::int64_t> tail(static_cast<std::size_t>(nws), fs.IZERO);
        std::copy(words.begin() + whole, words.end(), tail.begin());
        std::int64_t tail_done = 0;
        at = IP + whole;
        count = nws;
        CioTransfer(fs, handle, kCioWrite, at, nws, tail, err, tail_done);
        done = tail_done > 0 ? whole + tail_done : tail_done;
      }
    }
  } else {
    const std::int64_t end = packet_word(fs, indu, packet::kFileEnd);
    if (end >= 0 && N > end - IP) {
      count = end - IP;
      if (count <= 0) return kTransferEnd;
    }
    CioTransfer(fs, handle, kCioReadOp, IP, count, caller_words(A, std::max<std::int64_t>(count, 0), "IINP00"),
                err, done);
    if (done == 0) return kTransferEnd;
  }

  if (done <= 0) {
    report_failed_transfer(fs, write, done, handle, at, count, err);
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
      fs.IERR = kTransferNoSpace;
      return kTransferNoSpace;
    }
    return done == 0 ? kTransferNothing : done;
  }

  std::int64_t& counted = packet_word(fs, INDT, packet::kTransferCount);
  if (counted >= 0) counted += done;
  std::int64_t& end = packet_word(fs, indu, packet::kFileEnd);
  if (end < 0 && IP + done > -end) {
    end = -(IP + done);
  } else if (end >= 0 && write && IP + done > end) {
    end = IP + done;
  }
  return done;
}

// The byte-order test of a direct file opened OLD or READ under a name ending ".JXD": a file written on
// a machine of the other byte order begins with a word above 65535 (read raw, low byte first) followed by
// the text "FELD" and four blanks. The test is the file's first read: a read that fails is reported as
// any failed read of the file is, and `failed` is its status (negative; 0 when the read went well). A file
// shorter than the two words is native: the reads that follow find what it holds.
bool written_swapped(FileSystemContext& fs, std::int64_t handle, std::int64_t& failed) {
  constexpr std::int64_t kHeadWords = 2;
  std::array<std::int64_t, kHeadWords> head{};
  std::int64_t err = 0;
  std::int64_t done = 0;
  failed = 0;
  CioTransfer(fs, handle, kCioReadOp, 0, kHeadWords, head, err, done);
  if (done < 0) {
    report_failed_transfer(fs, false, done, handle, 0, kHeadWords, err);
    failed = done;
    return false;
  }
  if (done != kHeadWords) return false;
  const auto bytes = std::as_bytes(std::span(head));
  std::int64_t first = 0;
  for (int b = 7; b >= 0; --b)
    first = static_cast<std::int64_t>((static_cast<std::uint64_t>(first) << 8) |
                                      std::to_integer<std::uint8_t>(bytes[static_cast<std::size_t>(b)]));
  constexpr char kSignature[8] = {'F', 'E', 'L', 'D', ' ', ' ', ' ', ' '};
  return first > 65535 && std::memcmp(bytes.data() + 8, kSignature, 8) == 0;
}

}  // namespace

std::int64_t ICAT00(FileSystemContext& fs, std::int64_t INDU, std::int64_t NWS, std::int64_t& MXPHYS,
                    std::int64_t IU, std::string_view CNAME, std::int64_t& ISTAT, std::int64_t IORG) {
  ReportLine line;
  auto refuse = [&](std::int64_t code, std::string_view layout, std::int64_t value) {
    put_line(fs, line, layout, value);
    report_line(fs, "  ** ERROR **, ICAT00 has detected an error ", line, ReportMarker::None);
    return code;
  };
  if (INDU <= 0) return refuse(-1, "('     INDU less equal 0 ',I10)", INDU);
  if (NWS <= 0) return refuse(-2, "('     NWS less equal 0 ',I10)", NWS);
  const std::string_view keyword = keyword_of(ISTAT);
  if (keyword.empty()) return refuse(-3, "('     Illegal ISTAT :',I10)", ISTAT);
  if (IORG != kSequential && IORG != kDirectAccess) return refuse(-4, "('     Illegal IORG : ',I10)", IORG);
  if (IU < 0) return refuse(-5, "('     Negative unit number :',I10)", IU);

  const std::int64_t mode = ISTAT;
  PrintUnit out(fs);
  // The working name: the caller's, or a default made of the unit number.
  std::string name = trimmed(CNAME);
  if (name.empty()) {
    platform::FixedText<16> made;
    const auto items = platform::out_items(IU);
    platform::write_internal(fs.fc.io.formats(), made.span(), mode == kIstatScratch ? "('SCR',I4.4)" : "('GVR',I4.4)",
                             items);
    name = trimmed(made.view());
  }
  // A name longer than the working copy is refused rather than cut, so that no file of a shortened name
  // is opened or created in its place.
  const bool too_long = name.size() > kFileNameLength;
  if (mode == kIstatScratch && !has_path(name) && !too_long) {
    platform::FixedText<80> tmp;
    frame::TMPNAM(fs.fc, tmp.span());
    if ((fs.start.flag & 1) != 0) {
      platform::FixedText<10> counter;
      const auto items = platform::out_items(static_cast<std::int64_t>(fs.start.counter));
      platform::write_internal(fs.fc.io.formats(), counter.span(), "(I10)", items);
      auto joined = [](std::string_view t) {
        std::string s(t);
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
      };
      name = joined(tmp.view()) + joined(name) + joined(counter.view());
    } else {
      name = trimmed(tmp.view()) + name;
    }
  }

  std::int64_t handle = IU;
  std::int64_t end = 0;
  std::int64_t status = mode;
  std::string_view shown_keyword = keyword;
  if (IORG == kSequential) {
    std::int32_t iostat = platform::iostat::kOk;
    platform::OpenRequest rq;
    rq.path = name;
    rq.form = platform::Form::Unformatted;
    rq.access = platform::Access::Sequential;
    rq.status = std::string(keyword);
    if (mode == kIstatRead) {
      shown_keyword = "OLD";
      rq.read_only = true;
    }
    // The backup before a new file (platform/new_file_backup.hpp): a file that cannot be moved aside is
    // left for the create to refuse; what is no regular file is refused here, with its own line.
    platform::NewFilePlace place;
    if (mode == kIstatNew && !too_long) {
      place = platform::back_up_before_new_file(fs.cio, name);
      rq.path = place.file;
    }
    const bool refused = place.state == platform::NewFileState::Refused;
    if (too_long) {
      iostat = platform::iostat::kFileNameError;
    } else if (refused) {
      iostat = platform::iostat::kFileExists;
    } else if (IU > INT32_MAX) {
      iostat = platform::iostat::kInvalidUnit;
    } else {
      iostat = fs.fc.io.open(static_cast<std::int32_t>(IU), rq);
    }
    if (iostat != platform::iostat::kOk) {
      put_line(fs, line, "('     Sequential file ',A,' on unit',I6,': OPEN failed, IOSTAT = ',I10)",
               name.substr(0, std::min<std::size_t>(name.size(), 60)), IU, static_cast<std::int64_t>(iostat));
      report_line(fs, " *** ERROR *** ICAT00 has detected RECORD I/O  error:", line, ReportMarker::None);
      report_iostat(fs, line, iostat);
      if (refused) report_reason(fs, line, platform::refused_new_file_line("ICAT00", name, place));
      return too_long ? kOpenNameTooLong : -static_cast<std::int64_t>(iostat);
    }
    if (mode != kIstatScratch) status = 0;
    end = shown_keyword == "OLD" ? -1 : 0;
    MXPHYS = kSequentialMaxLength;
    if (fs.IPSWSA >= 0)
      out.write("(' Sequential file opened (CNAME,IU,NWS,STATUS) : ',A,1X,I6,I10,3X,A)", name, IU, NWS, shown_keyword);
  } else {
    std::int64_t err = 0;
    std::int64_t size = 0;
    if (too_long) {
      handle = -1;
      err = ENAMETOOLONG;
    } else {
      CioOpen(fs, mode, err, handle, size, name);
    }
    if (handle < 0) {
      put_line(fs, line, "('     Direct access CIO OPEN failed, IOSTAT = ',I10)", handle);
      report_line(fs, " *** ERROR ***, ICAT00 has detected CIO I/O  error:", line, ReportMarker::None);
      report_errno(fs, line, err);
      return too_long ? kOpenNameTooLong : open_failure_status(err, mode);
    }
    CioSetSwap(fs, handle, 0);
    if (mode != kIstatScratch) status = size > 0 ? kIstatUnknown : kIstatEmpty;
    const bool existing = mode == kIstatOld || mode == kIstatRead;
    if (existing && size == 0) {
      status = 0;
      end = -1;
    } else {
      end = size;
    }
    MXPHYS = kDirectMaxLength;
    if (fs.IPSWMD >= 0)
      out.write("(' Direct file opened: ',A,/,' (IUINP,NWS,IUIDNT,MXPHYS,STATUS) : ',1X,I10,I10,I6,I20,3X,A)", name,
                IU, NWS, handle, size, keyword);

    const std::int64_t slot = (INDU + 18) / kPacketWords;
    if (CioSwapMode(fs, 0, slot) == kSwapDetected) CioSwapMode(fs, kSwapTest, slot);
    std::string upper = name;
    frame::UPCASE(upper);
    const bool jxd = upper.size() > 4 && upper.ends_with(".JXD");
    if (existing && jxd) {
      std::int64_t failed = 0;
      const bool swapped = CioSwapMode(fs, 0, slot) == kSwapTest && written_swapped(fs, handle, failed);
      if (failed < 0) {
        // The file could not be read: it is not catalogued, and its handle goes.
        std::int64_t close_err = 0;
        std::int64_t closed = 0;
        CioClose(fs, handle, close_err, closed);
        return failed;
      }
      if (swapped) {
        CioSwapMode(fs, kSwapDetected, slot);
        CioSetSwap(fs, handle, 1);
        if (mode == kIstatOld) {
          status = kIstatRead;
          out.write("(' File is swapped, only read access is allowed.')");
        }
      }
      if (fs.IPSWMD >= 0) {
        const std::int64_t m = CioSwapMode(fs, 0, slot);
        if (m == kSwapForced) out.write("(' File is swapped (forced)')");
        if (m == kSwapDetected) out.write("(' File is swapped (autodetect)')");
        if (m < 0) out.write("(' File is native')");
      }
    }
  }

  ISTAT = status;
  packet_word(fs, INDU, packet::kFileEnd) = end;
  packet_word(fs, INDU, packet::kPosition) = 1;
  packet_word(fs, INDU, packet::kUnit) = IU;
  packet_word(fs, INDU, packet::kSectorWords) = NWS;
  packet_word(fs, INDU, packet::kOrganisation) = IORG;
  packet_word(fs, INDU, packet::kTransferCount) = -1;
  packet_word(fs, INDU, packet::kHandle) = handle;
  return 0;
}

std::int64_t ICAT00_scratch(FileSystemContext& fs, std::int64_t& IU, std::int64_t NWS, std::int64_t& MXPHYS) {
  const std::int64_t base = fs.start.NEXT;
  std::int64_t istat = kIstatScratch;
  const std::int64_t org = IU >= 0 ? kDirectAccess : kSequential;
  const std::int64_t unit = IU >= 0 ? IU : -IU;
  const std::int64_t status = ICAT00(fs, base, NWS, MXPHYS, unit, " ", istat, org);
  IU = base;
  return status;
}

std::int64_t ICAT00_unknown(FileSystemContext& fs, std::int64_t& IU, std::int64_t NWS, std::int64_t& MXPHYS,
                            std::string_view CNAME) {
  const std::int64_t base = fs.start.NEXT;
  std::int64_t istat = kIstatUnknown;
  const std::int64_t org = IU >= 0 ? kDirectAccess : kSequential;
  const std::int64_t unit = IU >= 0 ? IU : -IU;
  const std::int64_t status = ICAT00(fs, base, NWS, MXPHYS, unit, CNAME, istat, org);
  // The unit number goes into word 1 over the file end, as the entry has always done it.
  if (status == 0) packet_word(fs, base, packet::kFileEnd) = unit;
  IU = base;
  return status;
}

std::int64_t IINP00(FileSystemContext& fs, std::int64_t INDU, std::int64_t N, std::span<std::int64_t> A,
                    std::int64_t IP, std::int64_t INDT) {
  return transfer(fs, INDU, N, A, IP, INDT);
}

std::int64_t IOUT00(FileSystemContext& fs, std::int64_t INDU, std::int64_t N, std::span<std::int64_t> A,
                    std::int64_t IP, std::int64_t INDT) {
  return transfer(fs, INDU == 0 ? 0 : -(INDU < 0 ? -INDU : INDU), N, A, IP, INDT);
}

std::int64_t IWAT00(FileSystemContext& fs, std::int64_t INDU) {
  packet_word(fs, INDU < 0 ? -INDU : INDU, packet::kTransferCount) = -1;
  return 0;
}

std::int64_t ICHK00(FileSystemContext& fs, std::int64_t INDU, std::int64_t INDT) {
  if (packet_word(fs, INDU < 0 ? -INDU : INDU, packet::kTransferCount) < 0) return 0;
  std::int64_t& count = packet_word(fs, INDT, packet::kTransferCount);
  const std::int64_t taken = count;
  count = 0;
  return taken;
}

std::int64_t ICLR00(FileSystemContext& fs, std::int64_t INDU) {
  packet_word(fs, INDU < 0 ? -INDU : INDU, packet::kTransferCount) = 0;
  return 0;
}

std::int64_t ICLR00_twin(FileSystemContext& fs, std::int64_t INDU) { return ICLR00(fs, INDU); }

std::int64_t ICMT00(FileSystemContext& fs, std::int64_t INDU) {
  if (packet_word(fs, INDU, packet::kOrganisation) != kDirectAccess) return 0;
  std::int64_t err = 0;
  std::int64_t status = 0;
  CioCommit(fs, packet_word(fs, INDU, packet::kHandle), err, status);
  return status;
}

// A failed close is returned (negative), so that the caller does not take lost data for written data.
std::int64_t ICLU00(FileSystemContext& fs, std::int64_t INDU, std::int64_t /*ANY*/) {
  const std::int64_t handle = packet_word(fs, INDU, packet::kHandle);
  if (packet_word(fs, INDU, packet::kOrganisation) == kSequential) {
    if (handle < 0 || handle > INT32_MAX) return -platform::iostat::kInvalidUnit;
    const std::int32_t iostat = fs.fc.io.close(static_cast<std::int32_t>(handle));
    return iostat > 0 ? -iostat : iostat;
  }
  std::int64_t err = 0;
  std::int64_t status = 0;
  CioClose(fs, handle, err, status);
  return status < 0 ? status : 0;
}

std::int64_t DAOP00(FileSystemContext& fs, std::string_view NAME, std::int64_t ISTAT) {
  const std::string name = trimmed(NAME);
  if (ISTAT != kIstatNew || name.empty()) return 0;
  // The rule of every new file (platform/new_file_backup.hpp): a link under the name is followed, an empty
  // file removed, what is no regular file left as it stands.
  const platform::NewFilePlace place = platform::back_up_before_new_file(fs.cio, name);
  if (place.state == platform::NewFileState::Ready) return 0;
  ReportLine line;
  line = " *** ERROR ***, DAOP00 has detected CIO Rename  error:";
  CMSG00_error(fs, line.view(), static_cast<std::int64_t>(kReportLength));
  PRTL00(fs, line.span(), static_cast<std::int64_t>(kReportLength));
  if (place.state == platform::NewFileState::Refused) {
    report_reason(fs, line, platform::refused_new_file_line("DAOP00", name, place));
  } else {
    report_errno(fs, line, place.err);
  }
  return kBackupFailed;
}

std::int64_t packet_file_end(FileSystemContext& fs, std::int64_t X) {
  const std::int64_t p = X < 0 ? -X : X;
  std::int64_t& count = packet_word(fs, p, packet::kTransferCount);
  if (count >= 0) count = 0;
  const std::int64_t end = packet_word(fs, p, packet::kFileEnd);
  return end < 0 ? -end : end;
}

std::int64_t direct_record_transfer(FileSystemContext& fs, std::int64_t OP, std::int64_t UNIT, std::int64_t REC,
                                    std::span<std::int64_t> A, std::int64_t N) {
  if (OP != 1 && OP != 2) return frame::kDirrecBadMode;
  const auto words = caller_words(A, std::max<std::int64_t>(N, 0), "DIRECT RECORD");
  if (UNIT < 0 || UNIT > INT32_MAX) return platform::iostat::kInvalidUnit;
  const auto unit = static_cast<std::int32_t>(UNIT);
  if (OP == 1) return fs.fc.io.write_direct(unit, REC, std::as_bytes(words));
  const std::int32_t status = fs.fc.io.read_direct(unit, REC, std::as_writable_bytes(words));
  if (status == platform::iostat::kEndOfFile || status == platform::iostat::kNonExistentRecord)
    return frame::kDirrecEndOfFile;
  return status;
}

}  // namespace feldok
