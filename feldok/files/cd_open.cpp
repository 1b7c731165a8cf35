#include "feldok/files/cd_open.hpp"

#include <cstdlib>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/control_parameters.hpp"
#include "feldok/files/print_unit.hpp"

namespace feldok {

namespace {

constexpr std::int64_t kCdPackets = 2;

struct OpenLine {
  std::int64_t unit1, unit2, NCDA, NWR;
};

void open_line(PrintUnit& out, const OpenLine& v) {
  out.write("(5X,'MASTER-FILE AND CD-FILE OPENED ON UNITS',I4,' AND',I4,' FOR',I5,' CD-ARRAYS',"
            "' WITH BLOCKSIZE ',I6)",
            v.unit1, v.unit2, v.NCDA, v.NWR);
}

void error_return(FileSystemContext& fs, PrintUnit& out, std::int64_t code, const OpenLine& v) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM CDOP00 ***'/5X,'ERROR FLAG =',I3)", fs.IERR);
  open_line(out, v);
}

// Opens one of the two files as a scratch direct-access file at the next free index and places its IO
// packet; 0, or the failure code.
std::int64_t open_cd_file(FileSystemContext& fs, PrintUnit& out, std::int64_t unit, std::int64_t NWR,
                          std::int64_t& INDT) {
  INDT = fs.start.NEXT;
  std::int64_t IU = unit;
  std::int64_t max_length = 0;
  if (ICAT00_scratch(fs, IU, NWR, max_length) < 0) return -1;
  INDT = IU;
  if (packet_word(fs, INDT, packet::kSectorWords) != NWR) {
    out.write("(5X,'**** ERROR **** BLOCKSIZE ON MD-FILES DO NOT',' CORRESPOND TO MASTER FILE AND CD-FILE "
              "BLOCKSIZE'/' OR MASTER FILE AND CD-FILE BLOCKSIZE DO NOT',' CORRESPOND')");
    return -5;
  }
  if (max_length == kSequentialMaxLength) return -4;
  packet_word(fs, INDT, packet::kBlockCode) = NWR;
  packet_word(fs, INDT, packet::kMaxLength) = max_length;
  packet_word(fs, INDT, packet::kUnitIndex) = INDT;
  packet_word(fs, INDT, packet::kPreviousBuffer) = INDT + packet::kNextBuffer;
  packet_word(fs, INDT, packet::kNextBuffer) = INDT + packet::kNextBuffer;
  packet_word(fs, INDT, packet::kWrittenLength) = 0;
  fs.start.NEXT += kPacketWords;
  return 0;
}

}  // namespace

std::int64_t cd_entry_head(const FileSystemContext& fs, std::int64_t j) {
  return fs.start.cd.cd_packet + packet::kNextBuffer + fs.start.cd.entry_size * j;
}

void CDOP00(FileSystemContext& fs, std::int64_t& NCDA, std::int64_t NWR, std::span<std::int64_t> MCDFU) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  CdStorage& cd = fs.start.cd;

  // 1: a negative count re-opens the storage on the files.
  const bool fresh = NCDA >= 0;
  NCDA = std::abs(NCDA);
  cd = CdStorage{};
  cd.entry_size = 4;
  cd.writing = false;
  cd.highest_array = NCDA;
  cd.master_blocks = NCDA;
  cd.cd_blocks = 0;
  cd.NWR = NWR;
  cd.master_unit = caller_entry(MCDFU, 1, "MCDFU");
  cd.cd_unit = caller_entry(MCDFU, 2, "MCDFU");
  const OpenLine line{cd.master_unit, cd.cd_unit, NCDA, NWR};

  // 2: after the packets of the MD-files and the save files.
  fs.start.NEXT = kPacketWords * (fs.area.NMDF + fs.area.NSF) + 1;

  // 3: no CD files: the layer's words are kept free.
  if (cd.master_unit == 0 || cd.cd_unit == 0) {
    fs.area.NCDF = 0;
    fs.start.NEXT += kCdPackets * kPacketWords + cd.entry_size * NCDA;
    return;
  }

  // 4: the Master-file, then the CD-file.
  fs.area.NCDF = kCdPackets;
  std::int64_t code = open_cd_file(fs, out, cd.master_unit, NWR, cd.master_packet);
  if (code == 0) code = open_cd_file(fs, out, cd.cd_unit, NWR, cd.cd_packet);
  if (code != 0) {
    error_return(fs, out, code, line);
    return;
  }

  // 5: the arrays' control entries, each the last four words of an IO packet with an empty chain.
  for (std::int64_t j = 1; j <= NCDA; ++j) {
    const std::int64_t head = cd_entry_head(fs, j);
    fs.IA.word(head - 2) = cd.cd_packet;
    fs.IA.word(head - 1) = head;
    fs.IA.word(head) = head;
    if (fs.IPSWCD > 0) out.write("(5X,'CD-ARRAY',' INDX=',I8)", head);
  }
  fs.start.NEXT += cd.entry_size * NCDA;

  // 6-7: the directory, one zero block per array.
  const std::int64_t master_length = packet_word(fs, cd.master_packet, packet::kMaxLength);
  if (master_length < NCDA * NWR) {
    error_return(fs, out, -3, line);
    return;
  }
  if (fresh && NCDA > 0) {
    std::vector<std::int64_t> zeros(static_cast<std::size_t>(NWR), 0);
    for (std::int64_t j = 1; j <= NCDA; ++j) {
      if (IOUT00(fs, cd.master_packet, NWR, zeros, (j - 1) * NWR, cd.master_packet) != NWR) {
        error_return(fs, out, -7, line);
        return;
      }
    }
  }

  // 8: the directory's written length; room for the pool.
  packet_word(fs, cd.master_packet, packet::kWrittenLength) = NCDA * NWR;
  if ((fs.LENGT - fs.start.NEXT + 1) / (NWR + kBufferControlWords) <= 2) {
    error_return(fs, out, -2, line);
    return;
  }

  // 9.
  if (fs.IPSWCD >= 0) {
    open_line(out, line);
    out.write("()");
  }
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

}  // namespace feldok
