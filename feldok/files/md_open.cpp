#include "feldok/files/md_open.hpp"

#include <cstdlib>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/control_parameters.hpp"
#include "feldok/files/print_unit.hpp"

namespace feldok {

namespace {

constexpr std::int64_t kFileCodeScale = 1000;  // per-file code: 1000 x NSPI + precision code

void error_return(FileSystemContext& fs, PrintUnit& out, std::int64_t code) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM MDOP00 ***'//5X,'ERROR FLAG =',I3)", fs.IERR);
}

// Packet words of an empty buffer chain: both links name the chain head, word 18 of the packet.
void empty_chain(FileSystemContext& fs, std::int64_t INDT) {
  packet_word(fs, INDT, packet::kPreviousBuffer) = INDT + packet::kNextBuffer;
  packet_word(fs, INDT, packet::kNextBuffer) = INDT + packet::kNextBuffer;
}

}  // namespace

void MDOP00(FileSystemContext& fs, std::int64_t NMDF, std::int64_t& NWR, std::span<std::int64_t> MNWS,
            std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);

  // 1: a cleared file area, laid out from its bottom. IA(2..LENGT+1) are the area's own words
  // (lay_out_file_area gives it LENGT+1 of them), cleared in one call: a million words cleared one by one
  // cost more than the rest of the start, and the pages of a fresh area need not be taken to be cleared.
  if (fs.LENGT > 0) fs.IA.clear(2, fs.LENGT);
  fs.start.NEXT = 1;
  fs.NWR = NWR;
  const std::int64_t buffer_size = NWR;  // the buffer count below uses the size the start came with
  fs.area.NMDF = NMDF;
  fs.start.use_counter = 1;
  std::int64_t nspi = 0;
  IGVR00(fs, "NSPI", nspi, kGetParameter);

  // 2: one packet per file.
  bool block_size_changed = false;
  for (std::int64_t i = 1; i <= NMDF; ++i) {
    const std::int64_t INDT = fs.start.NEXT;
    const std::int64_t option = caller_entry(MNWS, i, "MNWS");
    const std::int64_t unit = caller_entry(MMDFU, i, "MMDFU");
    if (unit == 0) {
      packet_word(fs, INDT, packet::kOpenedBy) = -1;
      packet_word(fs, INDT, packet::kFileCode) = fs.NIPRL;
      packet_word(fs, INDT, packet::kBlockCode) = option;
      packet_word(fs, INDT, packet::kMaxLength) = 0;
      packet_word(fs, INDT, packet::kUnitIndex) = 0;
      empty_chain(fs, INDT);
      packet_word(fs, INDT, packet::kWrittenLength) = 0;
      if (fs.IPSWMD >= 0) out.write("(5X,'MD-FILE',I5,' RESERVED IO PACKET',' WITH INDEX',I4)", i, INDT);
      fs.start.NEXT += kPacketWords;
      continue;
    }

    if (option == 0) {
      out.write("(5X,'*** MNWS(I)=0 I=',I4,' ILLEGAL FOR STANDARD VERSION ***')", i);
      error_return(fs, out, -6);
      return;
    }
    const std::int64_t block_size = option < 0 ? -option : (option == 1 ? NWR : option);
    std::int64_t IU = std::abs(unit);
    std::int64_t max_length = 0;
    const std::int64_t status = ICAT00_scratch(fs, IU, block_size, max_length);
    caller_entry(LMAX, i, "LMAX") = max_length;
    if (status < 0) {
      out.write("(5X,'*** FILE NOT ESTABLISHED. STATUS:',I6,' WORDS ***')", status);
      error_return(fs, out, -1);
      return;
    }
    // The block size in force is the one the file was catalogued with.
    const std::int64_t returned = packet_word(fs, INDT, packet::kSectorWords);
    if (returned != NWR && returned != std::abs(option)) {
      if (block_size_changed) {
        out.write("(5X,'**** ERROR **** BLOCKSIZE DIFFER FROM ONE ','MD-FILE TO ANOTHER')");
        error_return(fs, out, -5);
        return;
      }
      block_size_changed = true;
      if (fs.IPSWMD >= 0) out.write("(5X,'BLOCKSIZE CHANGED FROM ',I6,' TO ',I6)", NWR, returned);
      NWR = returned;
      fs.NWR = returned;
    }

    packet_word(fs, INDT, packet::kOpenedBy) = 0;
    packet_word(fs, INDT, packet::kFileCode) = kFileCodeScale * nspi + fs.NIPRL % kFileCodeScale;
    packet_word(fs, INDT, packet::kBlockCode) = option == 1 ? 1 : (option < 0 ? -block_size : block_size);
    packet_word(fs, INDT, packet::kMaxLength) = max_length;
    packet_word(fs, INDT, packet::kUnitIndex) = INDT;
    empty_chain(fs, INDT);
    packet_word(fs, INDT, packet::kWrittenLength) = 0;
    if (fs.IPSWMD >= 0) {
      out.write("(5X,'MD-FILE',I5,' OPENED ON UNIT',I4,' WITH INDEX',I4,' MAX LENGTH=',I12,' WORDS',"
                "' AND BLOCKSIZE=',I6)",
                i, unit, INDT, max_length, block_size);
    }
    if (max_length == kSequentialMaxLength) {
      out.write("(5X,'*** ADDRESSABLE FILE ON MAGNETIC TAPE',' ILLEGAL FOR STANDARD VERSION ***')");
      error_return(fs, out, -3);
      return;
    }
    fs.start.NEXT += kPacketWords;
  }

  // 3: the buffers that fit above the packets.
  const std::int64_t free_words = fs.LENGT - fs.start.NEXT + 1;
  fs.start.NBUF = free_words / (buffer_size + kBufferControlWords);
  if (fs.start.NBUF <= 2) {
    out.write("(5X,'*** BUFFER AREA',I8,' WORDS TOO SMALL FOR',' BUFFER SIZE',I5,' WORDS ***')", free_words,
              buffer_size + kBufferControlWords);
    error_return(fs, out, -2);
    return;
  }
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

}  // namespace feldok
