#include "feldok/files/cd_arrays.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_open.hpp"
#include "feldok/files/control_parameters.hpp"
#include "feldok/files/library_messages.hpp"
#include "feldok/files/print_unit.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// Words of a CD-file block in front of its data: the array word of its first data word, the previous
// and the next block of the same array.
constexpr std::int64_t kBlockHeader = 3;
// Words of a directory block in front of its chunk entries: 0, the previous and the next directory block.
constexpr std::int64_t kDirectoryHeader = 3;
// Words of a buffer in front of its data (links, block address, owner, stamp).
constexpr std::int64_t kBufLad = 1;
constexpr std::int64_t kBufOwner = 2;
constexpr std::int64_t kBufStamp = 3;
constexpr std::int64_t kBufData = 4;
// Words of an array's control entry, from its chain head.
constexpr std::int64_t kEntryLast = -1;
constexpr std::int64_t kEntryWritten = 1;
// Words of a file's packet, from its chain head INDX.
constexpr std::int64_t kFileMax = -3;

// CDAC01 writes through a buffer of this many words.
constexpr std::int64_t kFillWords = 300;
// NCDR01 lists the words it moved when fewer than this.
constexpr std::int64_t kListedWords = 50;

// IERR of the layer.
constexpr std::int64_t kErrTransfer = -1;
constexpr std::int64_t kErrArgument = -2;
constexpr std::int64_t kErrOutside = -3;
constexpr std::int64_t kErrLimit = -4;

// Results of IWRB01.
constexpr std::int64_t kBlockReadFailed = -2;
constexpr std::int64_t kBlockWriteFailed = -3;
constexpr std::int64_t kBlockBeyondLimit = -4;

// The pool's status of a read beyond a file's written data and of a write beyond its limit.
constexpr std::int64_t kPoolBeyond = -20;

// The layer as CDOP00 left it, read once per call.
struct Layer {
  explicit Layer(FileSystemContext& f) : fs(f), IA(f.IA) {
    const CdStorage& cd = fs.start.cd;
    NWR = cd.NWR;
    L = NWR - kBlockHeader;
    cd_head = cd.cd_packet + packet::kNextBuffer;
    master_head = cd.master_packet + packet::kNextBuffer;
  }

  // The storage is open with its files and the pool is built over it.
  bool open() const {
    const CdStorage& cd = fs.start.cd;
    return fs.area.NCDF > 0 && cd.cd_packet > 0 && cd.master_packet > 0 && L > 0 && NWR == fs.NWR &&
           fs.start.HEAD > 0 && fs.start.NBUF > 0;
  }
  bool array_ok(std::int64_t ia) const { return ia >= 1 && ia <= fs.start.cd.highest_array; }
  std::int64_t head(std::int64_t ia) const { return cd_entry_head(fs, ia); }
  std::int64_t& written(std::int64_t ia) { return IA.word(head(ia) + kEntryWritten); }

  // Buffer p holds a block of the CD-file (not a free buffer or one of another file).
  bool cd_buffer(std::int64_t p) const {
    const std::int64_t owner = IA.word(p + kBufOwner);
    return owner == cd_head || owner == -cd_head;
  }
  // The array word of the first data word of the block in buffer p.
  std::int64_t first_word(std::int64_t p) const { return IA.word(p + kBufData); }
  // Data position of array word ip in buffer p, whose first data word is f.
  std::int64_t data_index(std::int64_t p, std::int64_t d) const { return p + kBufData + kBlockHeader + d; }

  FileSystemContext& fs;
  frame::OffsetArea& IA;
  std::int64_t NWR = 0, L = 0, cd_head = 0, master_head = 0;
};

// A buffer anchor the chain walk may follow: inside the pool's buffers, not a chain head.
bool plausible_buffer(const FileSystemContext& fs, std::int64_t p) {
  if (p <= fs.start.HEAD) return false;
  return p + kBufData + fs.NWR - 1 <= static_cast<std::int64_t>(fs.IA.size()) || fs.start.extended.S > 0;
}

// ---- chains (a node's forward link at IA(x), backward link at IA(x - 1)) ----
void unlink(frame::OffsetArea& IA, std::int64_t p) {
  const std::int64_t back = IA.word(p - 1);
  const std::int64_t next = IA.word(p);
  IA.word(back) = next;
  IA.word(next - 1) = back;
}

void link_front(frame::OffsetArea& IA, std::int64_t head, std::int64_t p) {
  const std::int64_t next = IA.word(head);
  IA.word(p) = next;
  IA.word(p - 1) = head;
  IA.word(next - 1) = p;
  IA.word(head) = p;
}

// Moves every buffer of the chain at `from` in front of the chain at `to`, in order; `from` is left empty.
void splice(frame::OffsetArea& IA, std::int64_t from, std::int64_t to) {
  const std::int64_t first = IA.word(from);
  if (first == from) return;
  const std::int64_t last = IA.word(from + kEntryLast);
  const std::int64_t old_first = IA.word(to);
  IA.word(to) = first;
  IA.word(first - 1) = to;
  IA.word(last) = old_first;
  IA.word(old_first - 1) = last;
  IA.word(from) = from;
  IA.word(from + kEntryLast) = from;
}

// The buffer's stamp is raised only when it differs from the use counter.
void refresh_stamp(FileSystemContext& fs, std::int64_t p) {
  std::int64_t& stamp = fs.IA.word(p + kBufStamp);
  if (stamp != fs.start.use_counter) stamp = ++fs.start.use_counter;
}

// The buffer of the array's chain that holds word ip and its position d in the block (0 .. L-1); 0 when
// none does, -1 for a chain that leads outside the pool.
std::int64_t find_in_chain(Layer& cd, std::int64_t head, std::int64_t ip, std::int64_t& d) {
  std::int64_t steps = 0;
  for (std::int64_t p = cd.IA.word(head); p != head; p = cd.IA.word(p)) {
    if (!plausible_buffer(cd.fs, p) || ++steps > cd.fs.start.NBUF) return -1;
    if (!cd.cd_buffer(p)) continue;
    const std::int64_t delta = ip - cd.first_word(p);
    if (delta >= 0 && delta < cd.L) {
      d = delta;
      return p;
    }
  }
  return 0;
}

// Blocks the CD-file can still take, as the allocation layer counts them.
std::int64_t blocks_left(Layer& cd) {
  const std::int64_t kmax = cd.IA.word(cd.cd_head + kFileMax);
  const std::int64_t left = (std::abs(kmax) - cd.fs.start.cd.cd_blocks * cd.NWR) / cd.NWR;
  return std::max<std::int64_t>(left, 0);
}

// Chunks the array holds: its blocks are created in order, so they are chunks 0 .. n-1 with n the chunks
// that the written length reaches.
std::int64_t chunks_held(Layer& cd, std::int64_t ia) { return (cd.written(ia) + cd.L - 1) / cd.L; }

// New blocks that words first .. last of array ia need.
std::int64_t blocks_needed(Layer& cd, std::int64_t ia, std::int64_t last) {
  const std::int64_t chunks = (last - 1) / cd.L + 1;
  return std::max<std::int64_t>(chunks - chunks_held(cd, ia), 0);
}

// ---- IWRB01's pieces ----
struct BlockIn {
  Layer& cd;
  PrintUnit& out;
  std::int64_t IA_, IP, ENTRY;

  void error_block(std::int64_t code) {
    out.write("(///' *** ERROR RETURN FROM IWRB01 ***'/'     ERROR FLAG =',I3//5X,'INPUT ARGUMENTS : IA=',I4,"
              "' JJ=',I8,' INDI=',I5)",
              code, IA_, IP, ENTRY);
    report_hook();
  }
  std::int64_t read_failed(const char* file, std::int64_t status) {
    out.write("(5X,'Error reading from ',A,'. ISTUS=',I6)", file, status);
    error_block(kBlockReadFailed);
    return kBlockReadFailed;
  }
  std::int64_t write_failed(std::int64_t status) {
    if (status == kPoolBeyond) return kBlockBeyondLimit;
    error_block(kBlockWriteFailed);
    return kBlockWriteFailed;
  }

  // A directory entry that names no block.
  std::int64_t damaged_entry(std::int64_t entry) {
    out.write("(5X,'A buffer pointer has an impossible value.',' INDX=',I6,' INDI=',I6,' LAD =',3I6)",
              cd.master_head, ENTRY, entry, IP, 0);
    error_block(kBlockReadFailed);
    return kBlockReadFailed;
  }

  // One word of the Master-file at word address `at`; 0 or a negative result of IWRB01.
  std::int64_t master_word(std::int64_t at, std::int64_t& value) {
    std::array<std::int64_t, 1> w{0};
    std::int64_t ip = at;
    const std::int64_t st = IBRD02(cd.fs, cd.master_head, 1, w, ip);
    if (st != 1) return read_failed("Master-file", st);
    value = w[0];
    return 0;
  }
  std::int64_t put(std::int64_t head, std::int64_t at, std::span<const std::int64_t> words) {
    std::int64_t ip = at;
    const auto n = static_cast<std::int64_t>(words.size());
    const std::int64_t st = IBWT02(cd.fs, head, n, words, ip);
    return st == n ? 0 : write_failed(st);
  }
  std::int64_t put_word(std::int64_t head, std::int64_t at, std::int64_t value) {
    const std::array<std::int64_t, 1> w{value};
    return put(head, at, w);
  }

  // Follows (and extends) the array's directory to the block that holds the entry of chunk q; `block`
  // gets its start address, `base` the first chunk it holds.
  std::int64_t directory_of(std::int64_t q, std::int64_t& block, std::int64_t& base) {
    block = (IA_ - 1) * cd.NWR + 1;
    base = 0;
    while (q - base >= cd.L) {
      std::int64_t next = 0;
      if (const std::int64_t st = master_word(block + 2, next); st < 0) return st;
      if (next == 0) {
        CdStorage& s = cd.fs.start.cd;
        next = s.master_blocks * cd.NWR + 1;
        const std::int64_t kmax = std::abs(cd.IA.word(cd.master_head + kFileMax));
        if (next + cd.NWR - 1 > kmax) return kBlockBeyondLimit;
        std::vector<std::int64_t> words(static_cast<std::size_t>(cd.NWR), 0);
        words[1] = block;
        if (const std::int64_t st = put(cd.master_head, next, words); st < 0) return st;
        ++s.master_blocks;
        if (const std::int64_t st = put_word(cd.master_head, block + 2, next); st < 0) return st;
      }
      block = next;
      base += cd.L;
    }
    return 0;
  }

  // Creates the blocks of the missing chunks up to q, whose entry lies in directory block `block`
  // (first chunk `base`); `address` gets the block of chunk q.
  std::int64_t create_up_to(std::int64_t q, std::int64_t block, std::int64_t base, std::int64_t& address) {
    // Down to the last chunk that has a block.
    std::int64_t c = q;
    std::int64_t prev = 0;
    while (c > 0) {
      if (c - 1 < base) {
        std::int64_t back = 0;
        if (const std::int64_t st = master_word(block + 1, back); st < 0) return st;
        if (back <= 0) break;
        block = back;
        base -= cd.L;
      }
      std::int64_t entry = 0;
      if (const std::int64_t st = master_word(block + kDirectoryHeader + (c - 1 - base), entry); st < 0) return st;
      if (entry > 0) {
        prev = entry;
        break;
      }
      if (entry < 0) return damaged_entry(entry);
      --c;
    }
    if (q - c + 1 > blocks_left(cd)) return kBlockBeyondLimit;

    // Up again, a block for each.
    CdStorage& s = cd.fs.start.cd;
    for (; c <= q; ++c) {
      if (c - base >= cd.L) {
        std::int64_t next = 0;
        if (const std::int64_t st = master_word(block + 2, next); st < 0) return st;
        block = next;
        base += cd.L;
      }
      const std::int64_t b = s.cd_blocks * cd.NWR + 1;
      const std::int64_t kmax = std::abs(cd.IA.word(cd.cd_head + kFileMax));
      if (b + cd.NWR - 1 > kmax) return kBlockBeyondLimit;
      const std::array<std::int64_t, kBlockHeader> header{c * cd.L + 1, prev, 0};
      if (const std::int64_t st = put(cd.cd_head, b, header); st < 0) return st;
      ++s.cd_blocks;
      if (prev > 0) {
        if (const std::int64_t st = put_word(cd.cd_head, prev + 2, b); st < 0) return st;
      }
      if (const std::int64_t st = put_word(cd.master_head, block + kDirectoryHeader + (c - base), b); st < 0)
        return st;
      prev = b;
    }
    address = prev;
    return 0;
  }

  // The start address of the block of chunk q: from a neighbour in the chain, else from the directory.
  std::int64_t locate(std::int64_t q, std::int64_t& address) {
    address = 0;
    std::int64_t steps = 0;
    for (std::int64_t p = cd.IA.word(cd.cd_head); p != cd.cd_head && address == 0; p = cd.IA.word(p)) {
      if (!plausible_buffer(cd.fs, p) || ++steps > cd.fs.start.NBUF) {
        out.write("(5X,'A buffer pointer has an impossible value.',' INDX=',I6,' INDI=',I6,' LAD =',3I6)",
                  cd.cd_head, ENTRY, p, steps, 0);
        error_block(kBlockReadFailed);
        return kBlockReadFailed;
      }
      if (!cd.cd_buffer(p)) continue;
      const std::int64_t d = IP - cd.first_word(p);
      if (d >= 0 && d < cd.L) address = cd.IA.word(p + kBufLad) + 1;
      else if (d >= cd.L && d < 2 * cd.L) address = cd.IA.word(p + kBufData + 2);
      else if (d >= -cd.L && d < 0) address = cd.IA.word(p + kBufData + 1);
    }
    if (address > 0) return 0;

    // The directory.
    if (q + 1 > chunks_held(cd, IA_) && q + 1 - chunks_held(cd, IA_) > blocks_left(cd)) return kBlockBeyondLimit;
    std::int64_t block = 0;
    std::int64_t base = 0;
    if (const std::int64_t st = directory_of(q, block, base); st < 0) return st;
    std::int64_t entry = 0;
    if (const std::int64_t st = master_word(block + kDirectoryHeader + (q - base), entry); st < 0) return st;
    if (entry > 0) {
      address = entry;
      return 0;
    }
    if (entry < 0) return damaged_entry(entry);
    return create_up_to(q, block, base, address);
  }

  // Brings the block at `address` into a buffer; the buffer, or a negative result.
  std::int64_t load(std::int64_t address) {
    std::array<std::int64_t, 1> w{0};
    std::int64_t ip = address;
    const std::int64_t st = IBRD02(cd.fs, cd.cd_head, 1, w, ip);
    if (st != 1) return read_failed("CD-file", st);
    std::int64_t N = 1;
    const std::int64_t p = IBTS02(cd.fs, cd.cd_head, address - 1, 0, N);
    if (p <= 0) {
      out.write("(5X,'A buffer pointer has an impossible value.',' INDX=',I6,' INDI=',I6,' LAD =',3I6)", cd.cd_head,
                ENTRY, address - 1, p, N);
      error_block(kBlockReadFailed);
      return kBlockReadFailed;
    }
    const std::int64_t d = IP - cd.first_word(p);
    if (d < 0 || d >= cd.L) {
      out.write("(5X,'A buffer pointer has an impossible value.',' INDX=',I6,' INDI=',I6,' LAD =',3I6)", cd.cd_head,
                ENTRY, address - 1, p, cd.first_word(p));
      error_block(kBlockReadFailed);
      return kBlockReadFailed;
    }
    return p;
  }
};

// ---- NCDR01's reports ----
struct Transfer {
  std::string_view name;  // the routine the caller called
  std::int64_t IA, IP, NW;
};

void entry_line(PrintUnit& out, const Transfer& t) {
  if (t.name == "NCDW01") out.write("(/5X,'ENTERING NCDW01 : IA=',I4,' IP=',I7,' NW=',I6)", t.IA, t.IP, t.NW);
  else out.write("(/5X,'ENTERING NCDR01 : IA=',I4,' IP=',I8,' NW=',I6)", t.IA, t.IP, t.NW);
}

void routine_error(FileSystemContext& fs, PrintUnit& out, std::string_view name, std::int64_t code) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM ',A,' ***'/5X,'ERROR FLAG =',I3)", name, code);
}

void ncdr01_error(FileSystemContext& fs, PrintUnit& out, const Transfer& t, std::int64_t code, const char* line) {
  if (line != nullptr) out.write("(5X,A)", line);
  routine_error(fs, out, "NCDR01", code);
  entry_line(out, t);
  report_hook();
}

// The caller's array must hold the NW words the call moves (checked in every build).
void require_words(std::size_t size, std::int64_t n, const char* routine) {
  if (n < 0 || static_cast<std::uint64_t>(n) > size) {
    const std::int64_t index[1] = {n};
    const std::int32_t extent[1] = {static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX))};
    platform::index_outside(routine, index, extent);
  }
}

// The transfer of NCDR01 in either direction; `write` copies A into the array.
void transfer(FileSystemContext& fs, std::int64_t IA, std::int64_t& IP, std::int64_t NW, std::int64_t* A, bool write,
              std::size_t A_size) {
  PrintUnit out(fs);
  const Transfer t{write ? "NCDW01" : "NCDR01", IA, IP, NW};
  const bool traced = fs.IPSWCD > 1 || fs.IERR > 0;
  if (traced) out.write("(/5X,'ENTERING NCDR01 : IA=',I4,' IP=',I8,' NW=',I6)", IA, IP, NW);
  Layer cd(fs);

  // 1-2: the arguments, and for reading the written data.
  if (!cd.open()) return ncdr01_error(fs, out, t, kErrTransfer, nullptr);
  if (!cd.array_ok(IA) || IP <= 0 || NW < 0) return ncdr01_error(fs, out, t, kErrArgument, "*** Input argument in error.");
  if (NW == 0) {
    if (traced) out.write("(5X,'LEAVING NCDR01 : IP=',I8)", IP);
    return;
  }
  require_words(A_size, NW, write ? "NCDW01" : "NCDR01");
  const std::int64_t head = cd.head(IA);
  std::int64_t& written = cd.written(IA);
  if (IP - 1 > LLONG_MAX - NW) return ncdr01_error(fs, out, t, kErrArgument, "*** Input argument in error.");
  const std::int64_t last = IP + NW - 1;
  if (!write && last > written)
    return ncdr01_error(fs, out, t, kErrOutside, "*** Attempt to read outside written data.");
  if (write && blocks_needed(cd, IA, last) > blocks_left(cd))
    return ncdr01_error(fs, out, t, kErrLimit, "*** Attempt to write outside file limit.");

  // 3: block by block, through the array's own chain.
  std::int64_t ip = IP;
  std::int64_t at = 0;
  std::int64_t code = 0;
  while (at < NW) {
    std::int64_t d = 0;
    std::int64_t p = find_in_chain(cd, head, ip, d);
    if (p < 0) {
      code = kErrTransfer;
      break;
    }
    if (p == 0) {
      d = IWRB01(fs, IA, ip, head);
      if (d < 0) {
        code = d == kBlockBeyondLimit ? kErrLimit : kErrTransfer;
        break;
      }
      p = fs.IA.word(head);
    } else if (fs.IA.word(head) != p) {
      unlink(fs.IA, p);
      link_front(fs.IA, head, p);
    }
    const std::int64_t n = std::min(NW - at, cd.L - d);
    const auto words = fs.IA.span(cd.data_index(p, d), n);
    if (write) {
      std::copy(A + at, A + at + n, words.begin());
      fs.IA.word(p + kBufOwner) = cd.cd_head;
    } else {
      std::copy(words.begin(), words.end(), A + at);
    }
    refresh_stamp(fs, p);
    at += n;
    ip += n;
  }

  // 4: the words moved count, also when a later block failed.
  if (write && ip - 1 > written) written = ip - 1;
  if (code != 0) {
    return ncdr01_error(fs, out, t, code, code == kErrLimit ? "*** Attempt to write outside file limit." : nullptr);
  }
  IP = ip;
  if (fs.IPSWCD > 2 && NW < kListedWords) {
    out.write("(25X,10I8)", std::span<const std::int64_t>(A, static_cast<std::size_t>(NW)));
  }
  if (traced) out.write("(5X,'LEAVING NCDR01 : IP=',I8)", IP);
}

// Resets the direction to "read" however the call ends.
struct DirectionReset {
  CdStorage& cd;
  ~DirectionReset() { cd.writing = false; }
};

}  // namespace

void NCDR01(FileSystemContext& fs, std::int64_t IA, std::int64_t& IP, std::int64_t NW, std::span<std::int64_t> A) {
  const DirectionReset reset{fs.start.cd};
  const bool write = fs.start.cd.writing;
  fs.start.cd.writing = false;
  if (fs.IERR < 0) return;
  transfer(fs, IA, IP, NW, A.data(), write, A.size());
}

void NCDW01(FileSystemContext& fs, std::int64_t IA, std::int64_t& IP, std::int64_t NW,
            std::span<const std::int64_t> A) {
  const DirectionReset reset{fs.start.cd};
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  if (fs.IPSWCD > 1) out.write("(/5X,'ENTERING NCDW01 : IA=',I4,' IP=',I7,' NW=',I6)", IA, IP, NW);
  // The words are only read in the write direction.
  std::span<std::int64_t> words(const_cast<std::int64_t*>(A.data()), A.size());
  fs.start.cd.writing = true;
  NCDR01(fs, IA, IP, NW, words);
  if (fs.IERR < 0) {
    routine_error(fs, out, "NCDW01", fs.IERR);
    out.write("(5X,'ENTERING NCDW01 : IA=',I4,' IP=',I7,' NW=',I6)", IA, IP, NW);
    report_hook();
  }
  if (fs.IPSWCD > 1 || fs.IERR > 0) out.write("(5X,'LEAVING NCDW01 : IP=',I8)", IP);
}

std::int64_t ICDR00(FileSystemContext& fs, std::int64_t IA, std::int64_t IP) {
  if (fs.IERR < 0) return 0;
  PrintUnit out(fs);
  Layer cd(fs);
  const bool traced = fs.IPSWCD > 0;
  if (traced) out.write("(/5X,'ENTERING ICDR00 : IA=',I4,' IP=',I15)", IA, IP);
  auto fail = [&](std::int64_t code) -> std::int64_t {
    routine_error(fs, out, "ICDR00", code);
    out.write("(5X,'ENTERING ICDR00 : IA=',I4,' IP=',I15)", IA, IP);
    report_hook();
    return 0;
  };
  if (!cd.open()) return fail(kErrTransfer);
  if (!cd.array_ok(IA) || IP <= 0) return fail(kErrArgument);
  if (IP > cd.written(IA)) return fail(kErrOutside);
  const std::int64_t head = cd.head(IA);

  std::int64_t value = 0;
  const std::int64_t front = fs.IA.word(head);
  const std::int64_t f = front != head && plausible_buffer(fs, front) && cd.cd_buffer(front) ? cd.first_word(front) : 0;
  if (f > 0 && IP - f >= 0 && IP - f < cd.L) {
    value = fs.IA.word(cd.data_index(front, IP - f));
    refresh_stamp(fs, front);
  } else {
    std::int64_t d = 0;
    std::int64_t p = find_in_chain(cd, head, IP, d);
    if (p < 0) return fail(kErrTransfer);
    if (p > 0) {
      unlink(fs.IA, p);
      link_front(fs.IA, head, p);
      refresh_stamp(fs, p);
    } else {
      d = IWRB01(fs, IA, IP, head);
      if (d < 0) return fail(kErrTransfer);
      p = fs.IA.word(head);
      fs.IA.word(p + kBufStamp) = ++fs.start.use_counter;
    }
    value = fs.IA.word(cd.data_index(p, d));
  }
  if (traced) out.write("(5X,'LEAVING ICDR00 : ICDR00=',I8)", value);
  return value;
}

void CDAC01(FileSystemContext& fs, std::int64_t IARR, std::int64_t& IP, std::int64_t NW, std::int64_t ICD) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  const std::int64_t IP_in = IP;
  auto entry = [&](std::int64_t ip) {
    out.write("(/5X,'ENTERING CDAC01 : IARR=',I6,' IP=',I6,' NW=',I6,' ICD=',I6)", IARR, ip, NW, ICD);
  };
  if (fs.IPSWCD > 0) entry(IP);
  const std::vector<std::int64_t> fill(static_cast<std::size_t>(std::clamp<std::int64_t>(NW, 0, kFillWords)), ICD);
  const std::int64_t whole = NW > 0 ? NW / kFillWords : 0;
  for (std::int64_t i = 0; i < whole && fs.IERR >= 0; ++i) NCDW01(fs, IARR, IP, kFillWords, fill);
  if (fs.IERR >= 0) NCDW01(fs, IARR, IP, NW > 0 ? NW % kFillWords : NW, fill);
  if (fs.IERR < 0) {
    routine_error(fs, out, "CDAC01", kErrTransfer);
    entry(IP_in);
    report_hook();
    return;
  }
  if (fs.IPSWCD > 0) out.write("(5X,'LEAVING CDAC01 : IP=',I6)", IP);
}

std::int64_t IWRB01(FileSystemContext& fs, std::int64_t IA, std::int64_t IP, std::int64_t ENTRY) {
  if (fs.IERR < 0) return kBlockReadFailed;
  PrintUnit out(fs);
  Layer cd(fs);
  BlockIn in{cd, out, IA, IP, ENTRY};
  if (!cd.open() || !cd.array_ok(IA) || IP <= 0 || ENTRY != cd.head(IA)) {
    in.error_block(kBlockReadFailed);
    return kBlockReadFailed;
  }
  const std::int64_t q = (IP - 1) / cd.L;

  // 1: the pool's look-ups for the CD-file see the array's buffers while the block is found; 5: they go
  // back to the array, whatever happened, the needed block in front.
  splice(fs.IA, ENTRY, cd.cd_head);
  struct HandBack {
    frame::OffsetArea& IA;
    std::int64_t from, to;
    ~HandBack() { splice(IA, from, to); }
  } hand_back{fs.IA, cd.cd_head, ENTRY};

  std::int64_t address = 0;
  if (const std::int64_t st = in.locate(q, address); st < 0) return st;
  const std::int64_t p = in.load(address);
  if (p < 0) return p;
  return IP - cd.first_word(p);
}

}  // namespace feldok
