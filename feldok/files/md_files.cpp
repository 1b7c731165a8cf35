#include "feldok/files/md_files.hpp"

#include <algorithm>
#include <climits>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"

namespace feldok {

namespace {

constexpr std::int64_t kFileNumberBits = std::int64_t{1} << 30;  // file numbers count modulo 2**30

void close_error(FileSystemContext& fs, PrintUnit& out, std::int64_t code) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM MACL02 ***'//5X,'ERROR FLAG =',I5)", fs.IERR);
}

// The pool's words in the file area: the buffer control block at H, the hashing table after it.
struct Pool {
  std::int64_t H;
  std::int64_t NH;
};

// The check of the hashing table after an internal error; the error found first stays in IERR.
void check_table(FileSystemContext& fs) {
  const std::int64_t code = fs.IERR;
  HCHK02(fs);
  fs.IERR = code;
}

// Writes back and frees every buffer of the file with base INDT; false after an error (IERR set).
bool release_buffers(FileSystemContext& fs, PrintUnit& out, std::int64_t INDT) {
  const std::int64_t INDX = INDT + packet::kNextBuffer;
  if (fs.start.HEAD <= 0) return true;  // no pool
  const Pool pool{fs.start.HEAD, fs.IA.word(fs.start.HEAD + 2)};
  const std::int64_t NWR = fs.NWR;
  std::int64_t steps = 0;
  while (fs.IA.word(INDX) != INDX) {
    const std::int64_t p = fs.IA.word(INDX);
    if (++steps > fs.start.NBUF) {
      out.write("(5X,'CHAIN OF BUFFERS IS LINKED IN LOOP. N:',I8)", steps);
      close_error(fs, out, -204);
      check_table(fs);
      return false;
    }
    const std::int64_t lad = fs.IA.word(p + 1);
    const std::int64_t owner = fs.IA.word(p + 2);
    if (owner > 0) {
      // The buffer stays linked and modified until its words are on the file.
      const std::int64_t done = IOUT00(fs, packet_word(fs, INDT, packet::kUnitIndex), NWR, fs.IA.span(p + 4, NWR),
                                       lad, INDT);
      if (done != NWR) {
        out.write("(' *** Error writing buffer to disk. IST:',I6)", done);
        close_error(fs, out, -2);
        return false;
      }
      if (fs.IPSWMD != 0) {
        fs.trace = PoolTrace{6, INDX, NWR, lad, 0, p, done};
        IBTR02(fs, 1);
      }
    }
    if (owner != 0 && pool.NH > 0) {
      const std::int64_t h = ((owner < 0 ? -owner : owner) + lad) % pool.NH;
      std::int64_t& slot = fs.IA.word(pool.H + 4 + h);
      if (slot == p) {
        slot = 0;
      } else if (slot < 0) {
        slot += 1;
      } else {
        out.write("(' MACL02 Undetected error in hashing table.'/I10/I10/I10/I10/I10/I10/I10)", h, pool.H + 4 + h,
                  slot, p, lad, fs.start.NBUF, lad);
        close_error(fs, out, -255);
        check_table(fs);
        return false;
      }
    }
    // Out of the file's chain, onto the end of the free chain, its control words cleared.
    const std::int64_t next = fs.IA.word(p);
    fs.IA.word(INDX) = next;
    fs.IA.word(next - 1) = INDX;
    const std::int64_t last_free = fs.IA.word(pool.H - 1);
    fs.IA.word(p - 1) = last_free;
    fs.IA.word(p) = pool.H;
    fs.IA.word(last_free) = p;
    fs.IA.word(pool.H - 1) = p;
    fs.IA.word(p + 1) = 0;
    fs.IA.word(p + 2) = 0;
    fs.IA.word(p + 3) = 0;
  }
  return true;
}

// Commits (a file opened by MAOP02 for writing) and closes the unit of the file with base INDT, whose words
// 15 and 19 become 0; false when the commit or the close failed (IERR -2), since then written words may
// not be on the disk.
bool close_unit(FileSystemContext& fs, PrintUnit& out, std::int64_t INDT) {
  std::int64_t status = 0;
  if (packet_word(fs, INDT, packet::kOpenedBy) == -1 && packet_word(fs, INDT, packet::kMaxLength) > 0)
    status = ICMT00(fs, INDT);
  const std::int64_t closed = ICLU00(fs, INDT, 0);
  if (status == 0) status = closed;
  packet_word(fs, INDT, packet::kMaxLength) = 0;
  packet_word(fs, INDT, packet::kWrittenLength) = 0;
  fs.cut_short.erase(INDT + packet::kNextBuffer);
  if (status < 0) {
    out.write("(' *** Error writing buffer to disk. IST:',I6)", status);
    close_error(fs, out, -2);
    return false;
  }
  return true;
}

// MACL02 for file `ifile` and, along its extension link, its extension files.
void close_file(FileSystemContext& fs, PrintUnit& out, std::int64_t ifile) {
  for (std::int64_t k = ifile, steps = 0; k >= 1 && k <= fs.area.NMDF && steps < fs.area.NMDF; ++steps) {
    const std::int64_t INDT = kPacketWords * (k - 1) + 1;
    if (packet_word(fs, INDT, packet::kMaxLength) == 0) return;
    write_control_information(fs, k);
    if (fs.IERR < 0) return;
    if (packet_word(fs, INDT, packet::kPendingWrite) < 0) {
      std::int64_t IST = 0;
      if (finish_pending_write(fs, INDT + packet::kNextBuffer, IST) != 0) {
        out.write("(' *** Error from finish of asyncronous transfer. IST:',I6)", IST);
        close_error(fs, out, -211);
        return;
      }
    }
    if (!release_buffers(fs, out, INDT)) return;
    if (!close_unit(fs, out, INDT)) return;
    std::int64_t& link = packet_word(fs, INDT, packet::kExtension);
    if (link <= 0) return;
    link = -link;
    k = -link / kPacketWords;
  }
}

}  // namespace

void MACL02(FileSystemContext& fs, std::int64_t IFIL) {
  // Before the system start there is no MD-file, no buffer pool and no CD storage: nothing to write back
  // or close, and the error flag stays as it was.
  if (!fs.started) return;
  PrintUnit out(fs);
  const std::int64_t ifil = IFIL % kFileNumberBits;
  if (fs.IPSWMD > 2) out.write("(/5X,'ENTERING MACL02 : IFIL=',I5)", ifil);
  if (ifil < 0 || ifil > fs.area.NMDF) {
    out.write("(' *** FILE NUMBER IS WRONG',I8,' MAXIMUM',I8)", ifil, fs.area.NMDF);
    close_error(fs, out, -201);
    return;
  }
  // An earlier error is set aside while the files are written back and closed, and is in force again
  // afterwards, so that an error in a run never costs the data that the run has written.
  const std::int64_t earlier = fs.IERR < 0 ? fs.IERR : 0;
  if (earlier < 0) fs.IERR = 0;

  if (ifil > 0) {
    const std::int64_t INDT = kPacketWords * (ifil - 1) + 1;
    if (packet_word(fs, INDT, packet::kMaxLength) == 0) {
      fs.IERR = 209;
      packet_word(fs, INDT, packet::kWrittenLength) = 0;
      if (fs.IPSWMD >= 0) {
        out.write("(' *** MD-FILE',I5,' IS NOT OPEN.'/'     NIPREA',I4,' MRC',I12,' KMAX',I12)", ifil,
                  packet_word(fs, INDT, packet::kFileCode), packet_word(fs, INDT, packet::kWrittenLength),
                  packet_word(fs, INDT, packet::kMaxLength));
      }
    } else {
      close_file(fs, out, ifil);
    }
  } else {
    for (std::int64_t k = 1; k <= fs.area.NMDF && fs.IERR >= 0; ++k) write_control_information_walk(fs, k);
    if (fs.IERR >= 0) CLOS02(fs);
    for (std::int64_t k = 1; k <= fs.area.NMDF; ++k) {
      const std::int64_t INDT = kPacketWords * (k - 1) + 1;
      if (packet_word(fs, INDT, packet::kMaxLength) == 0) continue;
      const std::int64_t ierr = fs.IERR;
      if (!close_unit(fs, out, INDT) && ierr < 0) fs.IERR = ierr;
      std::int64_t& link = packet_word(fs, INDT, packet::kExtension);
      if (link > 0) link = -link;
    }
    const CdStorage& cd = fs.start.cd;
    for (const std::int64_t INDT : {cd.master_packet, cd.cd_packet}) {
      if (INDT > 0 && cd.master_packet > 0 && cd.cd_packet > 0 && packet_word(fs, INDT, packet::kMaxLength) != 0) {
        ICLU00(fs, INDT, 0);
        packet_word(fs, INDT, packet::kMaxLength) = 0;
        packet_word(fs, INDT, packet::kWrittenLength) = 0;
      }
    }
  }
  if (fs.IPSWMD > 2) out.write("(/5X,'LEAVING MACL02 : NW=',I8)", ifil);
  if (earlier < 0) fs.IERR = earlier;
}

}  // namespace feldok

namespace feldok {

std::int64_t& packet_word(FileSystemContext& fs, std::int64_t INDT, std::int64_t r) {
  if (INDT < 1 || r < 1 || r > kPacketWords) {
    const std::int64_t index[2] = {INDT, r};
    const std::int32_t extent[2] = {static_cast<std::int32_t>(std::min<std::int64_t>(fs.LENGT, INT32_MAX)),
                                    static_cast<std::int32_t>(kPacketWords)};
    platform::index_outside("IO PACKET", index, extent);
  }
  return fs.IA.span(INDT + r, 1)[0];
}

std::int64_t packet_word(const FileSystemContext& fs, std::int64_t INDT, std::int64_t r) {
  return packet_word(const_cast<FileSystemContext&>(fs), INDT, r);
}

void lay_out_file_area(FileSystemContext& fs) {
  const std::size_t words = FileSystemContext::file_area_words(fs.LENGT);
  if (fs.IA.size() == words && fs.IA.block_count() == 0) {
    fs.IA.word(1) = kPacketWords;
    return;
  }
  if (fs.IA.size() == words) return;
  fs.IA = frame::OffsetArea(words);
  fs.IA.word(1) = kPacketWords;
}

}  // namespace feldok
