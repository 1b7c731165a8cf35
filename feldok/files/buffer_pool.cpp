#include "feldok/files/buffer_pool.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/md_control.hpp"

#include "feldok/files/control_parameters.hpp"
#include "feldok/files/print_unit.hpp"
#include "frame/config.hpp"
#include "frame/file_units.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// The hashing table has about three slots per buffer.
constexpr std::int64_t kSlotsPerBuffer = 3;
// Fixed buffers fewer than this cannot run the pool.
constexpr std::int64_t kFewestBuffers = 3;

// Nearest whole number of the single-precision square root, halves away from zero.
std::int64_t rounded_root(std::int64_t c) {
  return static_cast<std::int64_t>(std::lround(std::sqrt(static_cast<float>(c))));
}

// The first c = n + 2, n + 4, ... that no odd k, 3 <= k <= NINT(SQRT(c)) + 1, divides.
std::int64_t table_size(std::int64_t n) {
  for (std::int64_t c = n + 2;; c += 2) {
    const std::int64_t last = rounded_root(c) + 1;
    bool divided = false;
    for (std::int64_t k = 3; k <= last && !divided; k += 2) divided = c % k == 0;
    if (!divided) return c;
  }
}

// Appends buffer p at the tail of the free chain headed at H.
void append_free(FileSystemContext& fs, std::int64_t H, std::int64_t p) {
  frame::OffsetArea& IA = fs.IA;
  IA.word(p + 1) = 0;
  IA.word(p + 2) = 0;
  IA.word(p + 3) = 0;
  const std::int64_t last = IA.word(H - 1);
  IA.word(p - 1) = last;
  IA.word(p) = H;
  IA.word(last) = p;
  IA.word(H - 1) = p;
}

// Appends the n fixed buffers from p0 on, in order, at the tail of the free chain headed at H: the words
// append_free writes for each, in the same order, with the buffers' words IA(p0-1) .. checked once as
// one run (the chain head lies below it).
void append_fixed_buffers(FileSystemContext& fs, std::int64_t H, std::int64_t p0, std::int64_t n) {
  if (n <= 0) return;
  frame::OffsetArea& IA = fs.IA;
  const std::int64_t LNGTBF = fs.NWR + kBufferControlWords;
  if (LNGTBF < kBufferControlWords) {
    for (std::int64_t i = 0; i < n; ++i) append_free(fs, H, p0 + i * LNGTBF);
    return;
  }
  const std::int64_t first = p0 - 1;
  const std::span<std::int64_t> run = IA.span(first, (n - 1) * LNGTBF + kBufferControlWords);
  auto word = [&](std::int64_t i) -> std::int64_t& {
    return i >= first ? run[static_cast<std::size_t>(i - first)] : IA.word(i);
  };
  std::int64_t last = IA.word(H - 1);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t p = p0 + i * LNGTBF;
    std::int64_t* const b = &run[static_cast<std::size_t>(p - 1 - first)];  // IA(p-1) .. IA(p+3)
    b[2] = 0;
    b[3] = 0;
    b[4] = 0;
    b[0] = last;
    b[1] = H;
    word(last) = p;
    last = p;
  }
  IA.word(H - 1) = last;
}

// The extended buffer area, looked for at the first start of the run.
void find_extended_area(FileSystemContext& fs, PrintUnit& out) {
  ExtendedArea& ext = fs.start.extended;
  std::int64_t R = frame::MEMSIZ(fs.fc, "GVRBUF  ");
  if (R == 0) {
    R = fs.LENEXT * fs.NBYIN;
  } else if (fs.LENEXT <= 0 || fs.LENEXT < R / fs.NBYIN) {
    fs.LENEXT = R / fs.NBYIN;
  }
  if (fs.LENEXT <= fs.NWR) return;

  const std::int64_t bytes = fs.LENEXT * fs.NBYIN;
  std::int64_t offset = 0;
  frame::AllocOffset(bytes, fs.IA, offset);
  if (offset < 0) {
    frame::FreeOffset(fs.IA, offset);
    out.write("('   * WARNING FROM BUOP01 *',' EXTENDED BUFFER AREA NOT ALLOCATED.'/5X,'OFFSET IS NEGATIVE.')");
    return;
  }
  if (offset == 0) return;
  const std::int64_t S = offset / fs.NBYIN + 3;
  const std::int64_t E = (offset + bytes) / fs.NBYIN - 1;
  // The heap block holds words offset/8 + 1 onward, in whole 8-byte words; with NBYIN at 8 the area's
  // words S - 1 .. E lie inside it. An area that would reach beyond the block is not used.
  const std::int64_t first_word = offset / 8 + 1;
  const std::int64_t last_word = offset / 8 + (bytes + 7) / 8;
  if (S - 1 < first_word || E > last_word) {
    frame::FreeOffset(fs.IA, offset);
    return;
  }
  ext.offset = offset;
  ext.S = S;
  ext.length = E - S + 1;
  if (ext.length / (fs.NWR + kBufferControlWords) <= 0) {
    out.write("('   * WARNING FROM BUOP01 *',' EXTENDED BUFFER AREA NOT ALLOCATED.'/5X,'REQUESTED BYTES:',I10,"
              "'  GRANTED BYTES:',I10)",
              bytes, bytes);
  }
}

}  // namespace

void BUOP01(FileSystemContext& fs) {
  PrintUnit out(fs);
  frame::OffsetArea& IA = fs.IA;
  StartState& st = fs.start;
  if (fs.IPSWAL >= 2) out.write("(/5X,'ENTERING BUOP01')");

  // 1-2: the use counter; the extended area once per run.
  st.use_counter = 1;
  st.trace_lines = 0;
  if (!st.extended_done) {
    st.extended_done = true;
    find_extended_area(fs, out);
  }
  const std::int64_t LNGTBF = fs.NWR + kBufferControlWords;
  const std::int64_t Lx = st.extended.length;

  // 3-4: the control block and the extended buffers.
  // A start that laid out nothing leaves NEXT at 0; IA(1) holds the packet length and stays in use, so
  // the control block begins above it all the same.
  const std::int64_t next = std::max<std::int64_t>(st.NEXT, 1);
  const std::int64_t H = next + 2;
  st.HEAD = H;
  const std::int64_t NX = Lx > 0 ? Lx / LNGTBF : 0;

  // 5: the fixed buffers, each with its three slots; 199 words stay free at the top.
  const std::int64_t NB =
      (fs.LENGT - kSlotsPerBuffer * NX - (next + 3) - kTopReserve) / (fs.NWR + kBufferControlWords + kSlotsPerBuffer);
  if (NB < kFewestBuffers) {
    fs.IERR = -5;
    st.NBUF = NB;
    st.NEXT = next + 3;
    out.write("(///' *** ERROR RETURN FROM BUOP01 *** ERROR FLAG =',I3//5X,'Insufficient buffer area: LENGTH=',I6,"
              "' NEXT=',I5,' LNGTBF=',I5/4X,' BUFFER AREA=',I8,' BUFFER SIZE=',I6,' NUMBER OF BUFFERS=',I5)",
              fs.IERR, fs.LENGT, st.NEXT, LNGTBF, fs.LENGT - st.NEXT, fs.NWR, NB);
    out.write("(/5X,'LEAVING BUOP01')");
    return;
  }
  // The empty free chain is laid out only now: an area too small for three buffers is left as it was,
  // however short it is.
  IA.word(H) = H;
  IA.word(H - 1) = H;

  // 6: the hashing table, a prime of about three slots per buffer; every slot starts empty.
  std::int64_t n = kSlotsPerBuffer * (NB + NX);
  if (n % 2 == 0) ++n;
  const std::int64_t NH = table_size(n);
  const bool extended_in_use = NX >= kFewestBuffers;
  IA.word(H + 1) = extended_in_use ? st.extended.S : 0;
  IA.word(H + 2) = NH;
  IA.word(H + 3) = 0;
  const std::span<std::int64_t> slots = IA.span(H + 4, NH);
  std::fill(slots.begin(), slots.end(), 0);
  if (fs.IPSWAL >= 0) out.write("(4X,' HASHING TABLE WITH ',I6,' ENTRIES AT INDEX',I5)", NH, H);

  // 7-8: the fixed buffers on the free chain.
  const std::int64_t p0 = next + 7 + NH;
  st.NEXT = p0;
  const std::int64_t NBfinal = (fs.LENGT - (p0 - 2) - kTopReserve) / LNGTBF;
  st.NBUF = NBfinal;
  append_fixed_buffers(fs, H, p0, NBfinal);
  if (fs.IPSWAL >= 0) {
    out.write("(4X,' BUFFER AREA=',I8,' BUFFER SIZE=',I6,' NUMBER OF BUFFERS=',I5)", fs.LENGT - p0, fs.NWR,
              NBfinal);
  }

  // 9: an extended area of one or two buffers is not used.
  if (extended_in_use) {
    for (std::int64_t i = 1; i <= NX; ++i) append_free(fs, H, st.extended.S + (i - 1) * LNGTBF);
    if (fs.IPSWAL >= 0) {
      out.write("(4X,' EXTENDED BUFFER AREA=',I12,' BUFFER SIZE=',I6,' NUMBER OF BUFFERS=',I5/)", Lx, fs.NWR, NX);
    }
    st.NBUF = NBfinal + NX;
  }
  if (fs.IPSWAL >= 2) out.write("(/5X,'LEAVING BUOP01')");
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

}  // namespace feldok


// ---- the pool at work -------------------------------------------------------------------------------------
// Word numbering: a chain node x (a buffer anchor, a file's head INDX or the free chain's head H) has its
// forward link at IA(x) and its backward link at IA(x - 1), so that every chain is walked the same way.
// Every index taken from the file area or from a caller is checked before it is used: a link that names
// neither a head nor a buffer anchor is damage, reported, never followed.

namespace feldok {

namespace {

// Words of a file's IO packet, counted from its INDX (word 18, the head of its buffer chain).
constexpr std::int64_t kFileFirst = 0;        // forward link: the most recently used buffer
constexpr std::int64_t kFileLast = -1;        // backward link: the least recently used buffer
constexpr std::int64_t kFileUnit = -2;        // INDF, the packet the file layer transfers through
constexpr std::int64_t kFileMax = -3;         // KMAX
constexpr std::int64_t kFileBlockCode = -4;   // block-size code
constexpr std::int64_t kFilePending = -6;     // LADASY, stored negated
constexpr std::int64_t kFileExtension = -9;   // extension link
constexpr std::int64_t kFileWritten = 1;      // MRC
constexpr std::int64_t kHeadOffset = packet::kNextBuffer;  // INDX = INDT + 18

// Words of a buffer, counted from its anchor.
constexpr std::int64_t kBufLad = 1;
constexpr std::int64_t kBufOwner = 2;
constexpr std::int64_t kBufStamp = 3;
constexpr std::int64_t kBufData = 4;

// Words of the control block, counted from H.
constexpr std::int64_t kExtendedAnchor = 1;
constexpr std::int64_t kTableSize = 2;
constexpr std::int64_t kFirstSlot = 4;

// Statuses of IBRD02 and IBWT02 (and of IBGT02 where it shares them).
constexpr std::int64_t kDirectFailed = -1;
constexpr std::int64_t kBadArgument = -2;   // a caller's pointer or count that the pool cannot address
constexpr std::int64_t kGapFailed = -2;
constexpr std::int64_t kBlockReadFailed = -3;
constexpr std::int64_t kBeyondFileEnd = kPoolBeyondFileEnd;
constexpr std::int64_t kNoBuffer = -6;
constexpr std::int64_t kNoSpace = -7;
constexpr std::int64_t kBadLength = -9;
constexpr std::int64_t kPendingCheck = -11;
constexpr std::int64_t kPendingWait = -12;
constexpr std::int64_t kBeyondWritten = -20;
constexpr std::int64_t kHashDamaged = -255;

// Trace operation codes.
constexpr std::int64_t kTraceWrite = 1;
constexpr std::int64_t kTraceRead = 2;
constexpr std::int64_t kTraceError = 3;
constexpr std::int64_t kTraceFlush = 6;
constexpr std::array<std::string_view, 7> kTraceText{"    ", "IBWT", "IBRD", "IERR", "MAWT", "MARD", "FLSH"};

// Largest word address the pool accepts from a caller: far beyond any file (2**37 words), far below
// overflow in the pool's sums of addresses and counts.
constexpr std::int64_t kLargestAddress = std::int64_t{1} << 60;

constexpr std::int64_t kFileNumberModulus = std::int64_t{1} << 30;

// The pool as BUOP01 laid it out, read once per call.
struct Pool {
  explicit Pool(FileSystemContext& f) : fs(f), IA(f.IA) {
    const auto own_words = IA.span(1, static_cast<std::int64_t>(IA.size()));
    own = own_words.data();
    own_size = static_cast<std::int64_t>(own_words.size());
    H = fs.start.HEAD;
    NWR = fs.NWR;
    LNGTBF = NWR + kBufferControlWords;
    p0 = fs.start.NEXT;
    if (H > 1 && static_cast<std::size_t>(H + kFirstSlot) <= IA.size()) {
      NH = IA.word(H + kTableSize);
      S = IA.word(H + kExtendedAnchor);
    }
    NX = S != 0 && LNGTBF > 0 ? fs.start.extended.length / LNGTBF : 0;
    fixed = fs.start.NBUF - NX;
    if (NH > 0 && static_cast<std::size_t>(H + kFirstSlot + NH - 1) > IA.size()) NH = 0;
  }

  bool ready() const { return H > 1 && NH > 0 && NWR > 0 && fixed > 0 && p0 > H; }

  // A buffer anchor of the pool (fixed, or extended when that area is in use).
  bool is_buffer(std::int64_t p) const {
    if (p >= p0 && (p - p0) % LNGTBF == 0 && (p - p0) / LNGTBF < fixed) return true;
    return S > 0 && p >= S && (p - S) % LNGTBF == 0 && (p - S) / LNGTBF < NX;
  }
  // A file's chain head: inside the packets and tables below the control block.
  bool is_file(std::int64_t x) const { return x >= kPacketWords && x + kFileWritten < H - 1; }
  bool is_node(std::int64_t x) const { return x == H || is_buffer(x) || is_file(x); }
  // Inside the words of a chain node: enough to keep a link's writes within the pool (no division, so
  // that the check costs nothing on the path of every access; the fixed buffers, which most links name,
  // are asked about first).
  bool in_nodes(std::int64_t x) const {
    return (x >= p0 && x - p0 < fixed * LNGTBF) || x == H || is_file(x) || (S > 0 && x >= S && x - S < NX * LNGTBF);
  }

  // Words of the file area itself are reached directly, those of the extended area through its block
  // (1 <= i <= own_size in one unsigned comparison: every pool routine goes through here).
  [[gnu::always_inline]] std::int64_t& word(std::int64_t i) {
    return static_cast<std::uint64_t>(i) - 1U < static_cast<std::uint64_t>(own_size) ? own[i - 1] : IA.word(i);
  }
  [[gnu::always_inline]] std::span<std::int64_t> words(std::int64_t first, std::int64_t n) {
    if (first >= 1 && n >= 0 && n <= own_size - first + 1)
      return {own + (first - 1), static_cast<std::size_t>(n)};
    return IA.span(first, n);
  }
  std::int64_t& slot(std::int64_t h) { return word(H + kFirstSlot + h); }
  std::int64_t hash(std::int64_t indx, std::int64_t lad) const { return (indx + lad) % NH; }
  std::span<std::int64_t> data(std::int64_t p) { return words(p + kBufData, NWR); }
  // The anchors of the pool, fixed ones first.
  std::int64_t anchor(std::int64_t i) const { return i < fixed ? p0 + i * LNGTBF : S + (i - fixed) * LNGTBF; }
  std::int64_t count() const { return fixed + NX; }

  FileSystemContext& fs;
  frame::OffsetArea& IA;
  std::int64_t* own = nullptr;  // IA(1..own_size)
  std::int64_t own_size = 0;
  std::int64_t H = 0, NH = 0, S = 0, NWR = 0, LNGTBF = 0, p0 = 0, NX = 0, fixed = 0;
};

// ---- chains ----
void unlink(Pool& pool, std::int64_t p) {
  const std::int64_t back = pool.word(p - 1);
  const std::int64_t next = pool.word(p);
  pool.word(back) = next;
  pool.word(next - 1) = back;
}

void link_after(Pool& pool, std::int64_t node, std::int64_t p) {
  const std::int64_t next = pool.word(node);
  pool.word(p) = next;
  pool.word(p - 1) = node;
  pool.word(next - 1) = p;
  pool.word(node) = p;
}

// Both neighbours of p are chain nodes, so that unlinking it writes only inside the pool's words.
bool linked_soundly(Pool& pool, std::int64_t p) {
  return pool.in_nodes(pool.word(p - 1)) && pool.in_nodes(pool.word(p));
}

void move_to_front(Pool& pool, std::int64_t INDX, std::int64_t p) {
  if (pool.word(INDX + kFileFirst) == p || !linked_soundly(pool, p)) return;
  unlink(pool, p);
  link_after(pool, INDX, p);
}

// ---- the hashing table ----
void hash_insert(Pool& pool, std::int64_t p) {
  const std::int64_t owner = pool.word(p + kBufOwner);
  std::int64_t& s = pool.slot(pool.hash(owner < 0 ? -owner : owner, pool.word(p + kBufLad)));
  s = s == 0 ? p : (s > 0 ? -2 : s - 1);
}

// Takes p out of its slot: true, or false (slot untouched) when the slot cannot hold p.
bool hash_remove(Pool& pool, std::int64_t p, std::int64_t& h, std::int64_t& s) {
  const std::int64_t owner = pool.word(p + kBufOwner);
  h = pool.hash(owner < 0 ? -owner : owner, pool.word(p + kBufLad));
  std::int64_t& entry = pool.slot(h);
  s = entry;
  if (entry == p) {
    entry = 0;
  } else if (entry < 0) {
    ++entry;
  } else {
    return false;
  }
  return true;
}

// Takes buffer p of a file out of the table and its chain, clears it and appends it to the free chain.
bool release(Pool& pool, PrintUnit& out, std::int64_t p) {
  std::int64_t h = 0;
  std::int64_t s = 0;
  if (pool.word(p + kBufOwner) != 0 && !hash_remove(pool, p, h, s)) {
    out.write("(' Undetected error in hashing table.',4I8)", h, s, p, pool.word(p + kBufLad));
    HCHK02(pool.fs);
    return false;
  }
  if (!linked_soundly(pool, p)) return false;
  unlink(pool, p);
  pool.word(p + kBufLad) = 0;
  pool.word(p + kBufOwner) = 0;
  pool.word(p + kBufStamp) = 0;
  link_after(pool, pool.word(pool.H - 1), p);
  return true;
}

void stamp(Pool& pool, std::int64_t p) { pool.word(p + kBufStamp) = pool.fs.start.use_counter++; }

// ---- outstanding write-behind ----
// Finishes the file's outstanding asynchronous write: 0, kPendingCheck or kPendingWait (ist the status).
// The buffer becomes clean and, detached while it was written, goes back in front of the node its
// forward link names.
std::int64_t finish_pending(Pool& pool, std::int64_t INDX, std::int64_t& ist) {
  std::int64_t& pending = pool.word(INDX + kFilePending);
  ist = 0;
  if (pending >= 0) return 0;
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  ist = ICHK00(pool.fs, INDF, INDF);
  if (ist < 0) return kPendingCheck;
  ist = IWAT00(pool.fs, INDF);
  if (ist < 0) return kPendingWait;
  const std::int64_t q = -pending;
  pending = 0;
  ist = 0;
  if (!pool.is_buffer(q)) return 0;
  pool.word(q + kBufOwner) = -INDX;
  if (pool.word(q) < 0) {
    const std::int64_t next = -pool.word(q);
    const std::int64_t before = pool.is_node(next) ? pool.word(next - 1) : INDX;
    link_after(pool, pool.is_node(before) ? before : INDX, q);
  }
  return 0;
}

// GB of a file that reaches block LAD, as the messages show it.
float file_gigabytes(const FileSystemContext& fs, std::int64_t LAD) {
  return static_cast<float>((LAD + fs.NWR) / 1024 + 1) * static_cast<float>(fs.NBYIN) / 1048576.0f;
}

// The trace of a failed call; IST keeps the last transfer status, which tells the caller why.
void error_trace(FileSystemContext& fs, std::int64_t step) {
  fs.trace.op = kTraceError;
  if (fs.IPSWMD != 0) IBTR02(fs, step);
}

// ---- lookup ----
struct Lookup {
  std::int64_t p = 0;       // IBTS02's result
  bool damaged = false;     // a damaged chain was met (IERR set, reported)
};

Lookup lookup(Pool& pool, PrintUnit& out, std::int64_t INDX, std::int64_t LAD, std::int64_t& N) {
  FileSystemContext& fs = pool.fs;
  Lookup result;
  const std::int64_t NWR = pool.NWR;
  const std::int64_t r = LAD % NWR;
  const std::int64_t B = LAD - r;
  const std::int64_t h = pool.hash(INDX, B);

  // An outstanding write-behind of the file ends at its next lookup.
  if (pool.word(INDX + kFilePending) < 0) {
    const std::int64_t q = -pool.word(INDX + kFilePending);
    std::int64_t ist = 0;
    const std::int64_t status = finish_pending(pool, INDX, ist);
    if (status < 0) {
      out.write("(' *** ERROR RETURN FROM IBTS02 ***'/'     ERROR FLAG =',I3)", status);
      if (ist == kNoSpace) {
        out.write("('     Unable to extend file size.'/'     Buffer index',I8,' File address',I12,' MRC',I12)", q,
                  pool.is_buffer(q) ? pool.word(q + kBufLad) : 0, pool.word(INDX + kFileWritten));
      } else {
        out.write("('     Wrong status from asynchronous IO '/'     Buffer index',I8,' File address',I12,' MRC',I12)",
                  q, pool.is_buffer(q) ? pool.word(q + kBufLad) : 0, pool.word(INDX + kFileWritten));
      }
    }
  }

  const std::int64_t s = pool.slot(h);
  auto holds = [&](std::int64_t q, std::int64_t block) {
    if (!pool.is_buffer(q) || pool.word(q + kBufLad) != block) return false;
    const std::int64_t owner = pool.word(q + kBufOwner);
    return owner == INDX || owner == -INDX;
  };
  if (s > 0 && holds(s, B)) {
    move_to_front(pool, INDX, s);
    N = 0;
    result.p = s;
    return result;
  }
  if (s >= 0) {
    // No buffer for LAD's block: the first later block of the request that a slot names for certain.
    bool walk = false;
    for (std::int64_t k = NWR; k < r + N; k += NWR) {
      const std::int64_t t = pool.slot(pool.hash(INDX, B + k));
      if (t < 0) {
        walk = true;
        break;
      }
      if (t > 0 && holds(t, B + k)) {
        N = B + k - LAD;
        result.p = -t;
        return result;
      }
    }
    if (!walk) return result;
  }

  // Colliding slots: the file's chain tells.
  std::int64_t remembered = 0;
  std::int64_t steps = 0;
  for (std::int64_t q = pool.word(INDX + kFileFirst); q != INDX; q = pool.word(q)) {
    if (!pool.is_buffer(q)) {
      fs.IERR = -1;
      out.write("('     ERROR RETURN FROM IBTS02 ERROR FLAG:',I4/'     A buffer in front of control packet.',"
                "' INDX:',I8,' LAD:',I12)",
                fs.IERR, INDX, LAD);
      fs.IPSWMD = 4;
      fs.trace.op = kTraceError;
      fs.trace.INDX = INDX;
      IBTR02(fs, 4);
      result.damaged = true;
      return result;
    }
    if (++steps > fs.start.NBUF) {
      fs.IERR = -2;
      out.write("('     ERROR RETURN FROM IBTS02 ERROR FLAG:',I4/'     Chain of buffers is linked in loop. N:',I8)",
                fs.IERR, steps);
      result.damaged = true;
      return result;
    }
    const std::int64_t d = pool.word(q + kBufLad) - LAD;
    if (-NWR < d && d <= 0) {
      std::int64_t& entry = pool.slot(h);
      if (entry == 0 || entry == -1) entry = q;
      move_to_front(pool, INDX, q);
      N = 0;
      result.p = q;
      return result;
    }
    if (0 < d && d < N) {
      N = d;
      remembered = -q;
    }
  }
  result.p = remembered;
  return result;
}

bool pool_usable(Pool& pool, PrintUnit& out) {
  if (pool.H <= 1 || pool.NH <= 0) {
    out.write("(' *** ERROR Hashing table is corrupted.',' IXHASH:',I8,' NWHASH:',I8)", pool.H, pool.NH);
    return false;
  }
  if (pool.NWR <= 0) {
    out.write("(' *** ERROR NWR is wrong: ',I8)", pool.NWR);
    return false;
  }
  return pool.ready();
}

// ---- getting a buffer ----
// The least recently used buffer among the chain tails, p0 the first reference; ties keep the earlier.
std::int64_t steal(Pool& pool) {
  FileSystemContext& fs = pool.fs;
  std::int64_t choice = pool.p0;
  std::int64_t oldest = pool.word(pool.p0 + kBufStamp);
  auto consider = [&](std::int64_t head) {
    if (!pool.is_file(head)) return;
    const std::int64_t q = pool.word(head + kFileLast);
    if (q == head || q < pool.p0 || !pool.is_buffer(q)) return;
    if (pool.word(q + kBufStamp) < oldest) {
      choice = q;
      oldest = pool.word(q + kBufStamp);
    }
  };
  for (std::int64_t i = 1; i <= fs.area.NMDF; ++i) {
    const std::int64_t INDX = kPacketWords * i;
    if (pool.is_file(INDX) && pool.word(INDX + kFileBlockCode) >= 0) consider(INDX);
  }
  if (fs.area.NCDF > 0 && fs.start.cd.cd_packet > 0) {
    consider(fs.start.cd.cd_packet + kHeadOffset);
    for (std::int64_t j = 1; j <= fs.start.cd.highest_array; ++j)
      consider(fs.start.cd.cd_packet + kHeadOffset + fs.start.cd.entry_size * j);
  }
  return choice;
}

// ---- block transfers of a buffer ----
std::int64_t write_buffer(Pool& pool, std::int64_t p, std::int64_t INDX) {
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  return IOUT00(pool.fs, INDF, pool.NWR, pool.data(p), pool.word(p + kBufLad), INDF);
}

// Reads block B into buffer p; a short read or the end of the data leaves IZERO in the rest. 0, or the
// file layer's failing status.
std::int64_t read_block(Pool& pool, std::int64_t p, std::int64_t INDX, std::int64_t B) {
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  const auto data = pool.data(p);
  std::int64_t done = IINP00(pool.fs, INDF, pool.NWR, data, B, INDF);
  if (done == kTransferEnd) done = 0;
  if (done < 0 || done > pool.NWR) return done < 0 ? done : kBlockReadFailed;
  std::fill(data.begin() + done, data.end(), pool.fs.IZERO);
  return 0;
}

// The first word address (0-based) that file INDX holds no more: for a file opened with a recorded
// length beyond its end (cut short of it), its end rounded up to a whole block. A block the file holds in
// part reads with IZERO after its end; one wholly beyond it is no data, and a read there is an error,
// never IZERO. Other files (INT64_MAX: no limit) keep IZERO for what was never written, such as the
// fresh scratch files behind the storage a restart start takes over.
std::int64_t held_end(Pool& pool, std::int64_t INDX) {
  if (!pool.fs.cut_short.contains(INDX)) return std::numeric_limits<std::int64_t>::max();
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  if (!pool.is_file(INDF + kHeadOffset)) return std::numeric_limits<std::int64_t>::max();
  const std::int64_t e = pool.word(INDF + packet::kFileEnd);
  if (e == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
  const std::int64_t end = e < 0 ? -e : e;
  if (end > kLargestAddress) return std::numeric_limits<std::int64_t>::max();
  return (end + pool.NWR - 1) / pool.NWR * pool.NWR;
}

// A direct transfer may start at LAD: at a sector of the file's block size when that is above 1, else
// at a buffer boundary.
bool direct_start(Pool& pool, std::int64_t INDX, std::int64_t LAD) {
  const std::int64_t code = pool.word(INDX + kFileBlockCode);
  return code > 1 ? LAD % code == 0 : LAD % pool.NWR == 0;
}

// The caller's words [from, from + n) of A.
template <class T>
std::span<T> slice(std::span<T> A, std::int64_t from, std::int64_t n) {
  return A.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
}

// Whether the caller's request can be addressed: a file head, 0 <= NW <= the array, 1 <= IP, and no
// address beyond the largest a file can have.
bool request_sound(Pool& pool, std::int64_t INDX, std::int64_t NW, std::size_t words, std::int64_t IP) {
  return pool.is_file(INDX) && NW >= 0 && static_cast<std::uint64_t>(NW) <= words && IP >= 1 &&
         IP - 1 <= kLargestAddress - NW;
}

// The file's written length as the pool may use it.
bool length_sound(std::int64_t MRC) { return MRC >= 0 && MRC <= kLargestAddress; }

}  // namespace

std::int64_t IBTS02(FileSystemContext& fs, std::int64_t INDX, std::int64_t LAD, std::int64_t /*ignored*/,
                    std::int64_t& N) {
  Pool pool(fs);
  PrintUnit out(fs);
  if (!pool_usable(pool, out) || !pool.is_file(INDX) || LAD < 0 || LAD > kLargestAddress) return 0;
  return lookup(pool, out, INDX, LAD, N).p;
}

std::int64_t IBGT02(FileSystemContext& fs, std::int64_t INDX, std::int64_t /*LAD*/, std::int64_t IBUF,
                    std::int64_t /*ignored*/) {
  Pool pool(fs);
  PrintUnit out(fs);
  if (!pool_usable(pool, out) || !pool.is_file(INDX)) return kNoBuffer;

  // 1: the given buffer, else the first free one, else the least recently used one.
  std::int64_t p = 0;
  if (IBUF > 0) {
    if (!pool.is_buffer(IBUF)) return kNoBuffer;
    p = IBUF;
  } else if (pool.word(pool.H) != pool.H) {
    p = pool.word(pool.H);
    if (!pool.is_buffer(p)) {
      out.write("(' IBGT02 Undetected error in hashing table.',4I6)", pool.H, p, INDX, 0);
      return kHashDamaged;
    }
    if (fs.IPSWMD <= -4) {
      out.write("(' IBGT02 FREE BUFFER: I=',I6,' K=',I6,' LAD=',3I6)", INDX, pool.word(p + kBufOwner), p,
                pool.word(p - 1), pool.word(p));
    }
  } else {
    p = steal(pool);
    if (fs.IPSWMD <= -4 && fs.area.NCDF > 0) {
      out.write("(' IBGT02 STOLEN BUFFER: I=',I6,' K=',I6,' LAD=',3I6)", INDX, pool.word(p + kBufOwner), p,
                pool.word(p - 1), pool.word(p));
    }
  }

  const std::int64_t owner = pool.word(p + kBufOwner);
  const std::int64_t owner_indx = owner < 0 ? -owner : owner;
  if (owner != 0) {
    if (!pool.is_file(owner_indx)) {
      out.write("(' IBGT02 Undetected error in hashing table.',4I6)", p, owner, INDX, pool.word(p + kBufLad));
      HCHK02(fs);
      return kHashDamaged;
    }
    // 2: an outstanding transfer of its file ends first.
    std::int64_t ist = 0;
    const std::int64_t status = finish_pending(pool, owner_indx, ist);
    if (status < 0) {
      const std::int64_t lad = pool.word(p + kBufLad);
      if (ist == kNoSpace) {
        out.write("(' *** Unable to extend file size to',F8.3,'GB')", file_gigabytes(fs, lad));
      } else {
        out.write("('     Wrong status from asynchronous IO ',' Buffer index',I8,' File address',I12,' MRC',I12)", p,
                  lad, pool.word(owner_indx + kFileWritten));
      }
      out.write("(' *** ERROR RETURN FROM IBGT02 ***'/'     ERROR FLAG =',I3)", status);
      return status;
    }
    // 3-4: a modified buffer is written back while it is still linked, so that a failed write leaves it
    // in its chain and in the table, modified, to be written again later; nothing of it is lost.
    if (pool.word(p + kBufOwner) > 0) {
      const std::int64_t lad = pool.word(p + kBufLad);
      const std::int64_t done = write_buffer(pool, p, owner_indx);
      if (done != pool.NWR) {
        out.write("(' *** ERROR FROM IBGT02 ***',' ERROR WRITING BUFFER TO FILE',3I10)", done,
                  owner_indx / kPacketWords, lad);
        fs.trace.op = kTraceError;
        fs.trace.INDX = owner_indx;
        fs.trace.IBUF = p;
        fs.trace.IST = done;
        fs.IPSWMD = 3;
        IBTR02(fs, 1);
        fs.IPSWMD = 0;
        if (done == kNoSpace) fs.IERR = kNoSpace;
        out.write("(5X,'Error writing to file')");
        return done < 0 ? done : kDirectFailed;
      }
      pool.word(p + kBufOwner) = -owner_indx;
    }
    // 5: out of the hashing table.
    std::int64_t h = 0;
    std::int64_t s = 0;
    if (!hash_remove(pool, p, h, s)) {
      out.write("(' IBGT02 Undetected error in hashing table.',4I6)", h, s, p, pool.word(p + kBufLad));
      HCHK02(fs);
      return kHashDamaged;
    }
  }
  if (!linked_soundly(pool, p)) {
    out.write("(' IBGT02 Undetected error in hashing table.',4I6)", p, pool.word(p - 1), pool.word(p), 0);
    return kHashDamaged;
  }

  // 6: empty control words, at the front of the file's chain.
  unlink(pool, p);
  pool.word(p + kBufLad) = 0;
  pool.word(p + kBufOwner) = 0;
  pool.word(p + kBufStamp) = 0;
  link_after(pool, INDX, p);
  return p;
}

std::int64_t IBRD02(FileSystemContext& fs, std::int64_t INDX, std::int64_t NW, std::span<std::int64_t> A,
                    std::int64_t& IP) {
  Pool pool(fs);
  PrintUnit out(fs);
  const std::int64_t NW_in = NW;
  const std::int64_t IP_in = IP;
  PoolTrace& trace = fs.trace;
  trace = PoolTrace{kTraceRead, INDX, NW, IP >= 1 ? IP - 1 : IP, 1, 0, trace.IST};
  std::int64_t step = 0;
  auto fail = [&](std::int64_t status) {
    out.write("(///' *** ERROR RETURN FROM IBRD02 ***'//5X,'ERROR FLAG =',I3//5X,'INPUT ARGUMENTS : INDX=',I4,"
              "' NW=',I5,' IP=',I15)",
              status, INDX, NW_in, IP_in);
    error_trace(fs, step);
    return status;
  };
  if (!pool_usable(pool, out)) return fail(kNoBuffer);
  if (!request_sound(pool, INDX, NW, A.size(), IP)) return fail(kBadArgument);
  if (NW == 0) return 0;

  // 2: one word of slack beyond the written length.
  std::int64_t LAD = IP - 1;
  const std::int64_t MRC = pool.word(INDX + kFileWritten);
  if (!length_sound(MRC) || LAD + NW - 1 > MRC) return fail(kBeyondWritten);
  if (fs.IPSWMD != 0) IBTR02(fs, step);

  const std::int64_t NWR = pool.NWR;
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  std::int64_t at = 0;  // position in A
  auto copy_from = [&](std::int64_t p, std::int64_t r) {
    const std::int64_t n = std::min(NWR - r, NW);
    const auto from = pool.words(p + kBufData + r, n);
    std::copy(from.begin(), from.end(), A.begin() + at);
    at += n;
    LAD += n;
    NW -= n;
    stamp(pool, p);
    trace.IBUF = p;
  };

  while (NW > 0) {
    ++step;
    trace.N = NW;
    trace.IP = LAD;
    trace.IA = at + 1;
    const std::int64_t r = LAD % NWR;
    std::int64_t N = NW;
    const Lookup found = lookup(pool, out, INDX, LAD, N);
    if (found.damaged) return fail(kHashDamaged);
    if (found.p > 0) {
      copy_from(found.p, r);
      if (fs.IPSWMD != 0) IBTR02(fs, step);
      continue;
    }
    std::int64_t ist = 0;
    if (pool.word(INDX + kFilePending) < 0) {
      const std::int64_t status = finish_pending(pool, INDX, ist);
      if (status < 0) {
        out.write("(5X,'Error from finish of asyncronous transfer.',' IST=',I8,' UNIT=',I8)", ist, INDF);
        return fail(status);
      }
    }

    // 3.4: whole blocks straight from the file, then every buffered block over them.
    if (fs.DIRTRA >= 0 && NW >= fs.DIRTRA && NW >= NWR && direct_start(pool, INDX, LAD)) {
      const std::int64_t n = (NW + r) / NWR * NWR - r;
      const std::int64_t done = IINP00(fs, INDF, n, slice(A, at, n), LAD, INDF);
      trace.IST = done;
      if (done != kTransferEnd) {
        if (done <= 0 || done > n) return fail(kDirectFailed);
        // Words after the file's end that no buffer holds: IZERO within the file's last block, an error
        // beyond it.
        const std::int64_t held = held_end(pool, INDX);
        if (LAD + std::min(N, n) > held) return fail(kBeyondFileEnd);
        std::fill(A.begin() + at + done, A.begin() + at + n, fs.IZERO);
        for (std::int64_t k = N; k < n;) {
          const std::int64_t lad = LAD + k;
          const std::int64_t rk = lad % NWR;
          std::int64_t one = 1;
          const Lookup b = lookup(pool, out, INDX, lad, one);
          if (b.damaged) return fail(kHashDamaged);
          const std::int64_t m = std::min(NWR - rk, n - k);
          if (b.p > 0) {
            const auto from = pool.words(b.p + kBufData + rk, m);
            std::copy(from.begin(), from.end(), A.begin() + at + k);
          } else if (lad + m > held) {
            return fail(kBeyondFileEnd);
          }
          k += m;
        }
        at += n;
        LAD += n;
        NW -= n;
        if (fs.IPSWMD != 0) IBTR02(fs, step);
        continue;
      }
      // "END of DATA": the words come through the buffers.
    }

    // 3.5: the block into a buffer of its own, when the file holds it.
    const std::int64_t B = LAD - r;
    if (B >= held_end(pool, INDX)) return fail(kBeyondFileEnd);
    const std::int64_t p = IBGT02(fs, INDX, B, 0, 0);
    if (p < 0) {
      trace.IST = p;
      if (p == kNoSpace) {
        out.write("('     Unable to extend file size.')");
        return fail(kNoSpace);
      }
      return fail(p == kHashDamaged ? kHashDamaged : kNoBuffer);
    }
    pool.word(p + kBufLad) = B;
    pool.word(p + kBufOwner) = -INDX;
    hash_insert(pool, p);
    const std::int64_t status = read_block(pool, p, INDX, B);
    if (status != 0) {
      trace.IST = status;
      release(pool, out, p);
      return fail(kBlockReadFailed);
    }
    copy_from(p, r);
    if (fs.IPSWMD != 0) IBTR02(fs, step);
  }
  IP = LAD + 1;

  // 5: write-behind of the file's least recently used buffer, when asked for.
  if (fs.LASY && pool.word(INDX + kFilePending) == 0) {
    const std::int64_t q = pool.word(INDX + kFileLast);
    if (q != INDX && q != pool.word(INDX + kFileFirst) && pool.is_buffer(q) && pool.word(q + kBufOwner) > 0 &&
        linked_soundly(pool, q)) {
      ICLR00(fs, INDF);
      if (write_buffer(pool, q, INDX) == NWR) {
        const std::int64_t back = pool.word(q - 1);
        const std::int64_t next = pool.word(q);
        unlink(pool, q);
        pool.word(q) = -next;
        pool.word(q - 1) = -back;
        pool.word(INDX + kFilePending) = -q;
      }
    }
  }
  return NW_in;
}

std::int64_t IBWT02(FileSystemContext& fs, std::int64_t INDX, std::int64_t NW, std::span<const std::int64_t> A,
                    std::int64_t& IP) {
  Pool pool(fs);
  PrintUnit out(fs);
  const std::int64_t NW_in = NW;
  const std::int64_t IP_in = IP;
  PoolTrace& trace = fs.trace;
  trace = PoolTrace{kTraceWrite, INDX, NW, IP >= 1 ? IP - 1 : IP, 1, 0, trace.IST};
  std::int64_t step = 0;
  auto fail = [&](std::int64_t status) {
    out.write("(//' *** ERROR RETURN FROM IBWT02 ***'/5X,'ERROR FLAG =',I3/5X,'Input arguments: INDX=',I4,' NW=',I8,"
              "' IP=',I12)",
              status, INDX, NW_in, IP_in);
    error_trace(fs, step);
    return status;
  };
  if (!pool_usable(pool, out)) return fail(kNoBuffer);
  if (!request_sound(pool, INDX, NW, A.size(), IP)) return fail(kBadArgument);
  if (NW == 0) return 0;
  std::int64_t& MRC = pool.word(INDX + kFileWritten);
  if (MRC < 0) return fail(kBadLength);
  if (!length_sound(MRC)) return fail(kBadArgument);
  if (fs.IPSWMD != 0) IBTR02(fs, step);

  const std::int64_t NWR = pool.NWR;
  const std::int64_t INDF = pool.word(INDX + kFileUnit);
  std::int64_t LAD = IP - 1;
  std::int64_t at = 0;
  auto copy_into = [&](std::int64_t p, std::int64_t r) {
    const std::int64_t n = std::min(NWR - r, NW);
    pool.word(p + kBufOwner) = INDX;
    const auto from = slice(A, at, n);
    std::copy(from.begin(), from.end(), pool.words(p + kBufData + r, n).begin());
    at += n;
    LAD += n;
    NW -= n;
    stamp(pool, p);
    MRC = std::max(MRC, LAD);
    trace.IBUF = p;
  };

  while (NW > 0) {
    ++step;
    trace.N = NW;
    trace.IP = LAD;
    trace.IA = at + 1;
    const std::int64_t r = LAD % NWR;
    const std::int64_t B = LAD - r;
    std::int64_t N = NW + r;
    const Lookup found = lookup(pool, out, INDX, B, N);
    if (found.damaged) return fail(kHashDamaged);
    if (found.p > 0) {
      copy_into(found.p, r);
      if (fs.IPSWMD != 0) IBTR02(fs, step);
      continue;
    }
    // 2: the end of the last block that holds written data.
    const std::int64_t W = MRC == 0 ? 0 : (MRC - 1) / NWR * NWR + NWR;

    // 3: whole blocks straight to the file; the buffers of those blocks are superseded and freed.
    if ((!fs.LZERO || B <= W) && NW >= fs.DIRTRA && NW >= NWR && direct_start(pool, INDX, LAD)) {
      const std::int64_t n = (NW + r) / NWR * NWR - r;
      std::int64_t steps = 0;
      for (std::int64_t q = pool.word(INDX + kFileFirst); q != INDX;) {
        if (!pool.is_buffer(q) || ++steps > fs.start.NBUF) return fail(kHashDamaged);
        const std::int64_t next = pool.word(q);
        const std::int64_t lad = pool.word(q + kBufLad);
        if (lad >= B && lad < LAD + n && !release(pool, out, q)) return fail(kHashDamaged);
        q = next;
      }
      // The file layer only reads the caller's words on a write.
      std::span<std::int64_t> words(const_cast<std::int64_t*>(A.data()) + at, static_cast<std::size_t>(n));
      const std::int64_t done = IOUT00(fs, INDF, n, words, LAD, INDF);
      trace.IST = done;
      if (done != n) {
        out.write("('Error from direct transfer. ','IST=',I8,' INDF=',I5,' IP=',I12,' NO=',I8)", done, INDF, LAD, n);
        return fail(kDirectFailed);
      }
      at += n;
      LAD += n;
      NW -= n;
      MRC = std::max(MRC, LAD);
      if (fs.IPSWMD != 0) IBTR02(fs, step);
      continue;
    }

    // 4: a buffer for the block: its old words read, or IZERO with the gap before it cleared on file.
    const std::int64_t p = IBGT02(fs, INDX, B, 0, 0);
    if (p < 0) {
      trace.IST = p;
      return fail(kNoBuffer);
    }
    pool.word(p + kBufLad) = B;
    pool.word(p + kBufOwner) = INDX;
    hash_insert(pool, p);
    if (B < W) {
      const std::int64_t status = read_block(pool, p, INDX, B);
      if (status != 0) {
        trace.IST = status;
        release(pool, out, p);
        return fail(kBlockReadFailed);
      }
    } else {
      const auto data = pool.data(p);
      std::fill(data.begin(), data.end(), fs.IZERO);
      if (B > W && fs.LZERO) {
        for (std::int64_t g = W; g < B; g += NWR) {
          const std::int64_t done = IOUT00(fs, INDF, NWR, data, g, INDF);
          if (done != NWR) {
            trace.IST = done;
            out.write("('Error clearing a block on file. ','IST=',I8,' INDF=',I5,' L=',I12,' NWR=',I8)", done, INDF,
                      g, NWR);
            release(pool, out, p);
            return fail(kGapFailed);
          }
        }
      }
    }
    copy_into(p, r);
    if (fs.IPSWMD != 0) IBTR02(fs, step);
  }
  IP = LAD + 1;
  return NW_in;
}

std::int64_t finish_pending_write(FileSystemContext& fs, std::int64_t INDX, std::int64_t& IST) {
  Pool pool(fs);
  IST = 0;
  if (!pool.ready() || !pool.is_file(INDX)) return 0;
  return finish_pending(pool, INDX, IST);
}

void FLSH02(FileSystemContext& fs, std::int64_t IFIL) {
  if (fs.IERR < 0) return;
  Pool pool(fs);
  PrintUnit out(fs);
  const bool traced = fs.IPSWCD > 0 || fs.IPSWMD > 0;
  if (traced) out.write("(/5X,'ENTERING FLSH02')");
  fs.trace.op = kTraceFlush;
  auto fail = [&](std::int64_t code) {
    fs.IERR = code;
    out.write("(///' *** ERROR RETURN FROM FLSH02 ***'/5X,'ERROR FLAG =',I3)", fs.IERR);
    error_trace(fs, 0);
  };
  std::int64_t u = IFIL % kFileNumberModulus;
  if (u < 1 || u > fs.area.NMDF) return fail(-1);
  if (!pool.ready()) return fail(-2);

  // The file, then each of its extension files; a chain of extensions that comes back to a file already
  // written ends once as many files as there are have been visited.
  for (std::int64_t visits = 0; u >= 1 && u <= fs.area.NMDF && visits < fs.area.NMDF; ++visits) {
    const std::int64_t INDX = kPacketWords * u;
    const std::int64_t INDT = INDX - kHeadOffset;
    const std::int64_t KMAX = pool.word(INDX + kFileMax);
    if (KMAX == 0) break;
    if (pool.word(INDX + kFileBlockCode) > 0) {
      // 1.1: the written length into the control information; a file that may only be read is left as
      // it is on disk.
      if (KMAX > 0) {
        write_control_information(fs, u);
        if (fs.IERR < 0) return;
      }
      // 1.2.
      std::int64_t ist = 0;
      const std::int64_t pending = finish_pending(pool, INDX, ist);
      if (pending == kPendingCheck) {
        out.write("(5X,'ERROR RETURN FROM ICHK00. IST:',I4,5X,' INDX:',I10,' INDT:',I10)", ist, INDX, INDT);
        return fail(pending);
      }
      if (pending == kPendingWait) {
        out.write("(5X,'ERROR RETURN FROM IWAT00: IST=',I4,5X,' INDX=',I10)", ist, INDX);
        return fail(pending);
      }
      // 1.3: every modified buffer written; the buffers stay cached, clean.
      std::int64_t steps = 0;
      for (std::int64_t q = pool.word(INDX + kFileFirst); q != INDX; q = pool.word(q)) {
        if (!pool.is_buffer(q) || ++steps > fs.start.NBUF) {
          out.write("(5X,'ERROR RETURN FROM FLSH02 ERROR FLAG:',I4/5X,'CHAIN OF BUFFERS IS LINKED IN LOOP. N:',I8)",
                    std::int64_t{-2}, steps);
          return fail(-2);
        }
        if (pool.word(q + kBufOwner) <= 0) continue;
        const std::int64_t written = write_buffer(pool, q, INDX);
        fs.trace.INDX = INDX;
        fs.trace.IBUF = q;
        fs.trace.IP = pool.word(q + kBufLad);
        fs.trace.IST = written;
        if (written < pool.NWR) return fail(-2);
        pool.word(q + kBufOwner) = -INDX;
        if (fs.IPSWMD != 0) IBTR02(fs, steps);
      }
    }
    // 2: on disk.
    if (ICMT00(fs, INDT) < 0) {
      out.write("('     Error writing buffer to disk. INDX:',I8)", INDX);
      return fail(-2);
    }
    // 3.
    const std::int64_t link = pool.word(INDX + kFileExtension);
    if (link <= 0) break;
    u = link / kPacketWords;
  }
  if (traced) out.write("(/5X,'LEAVING FLSH02')");
}

void CLOS02(FileSystemContext& fs) {
  if (fs.IERR < 0) return;
  Pool pool(fs);
  PrintUnit out(fs);
  const bool traced = fs.IPSWCD > 0 || fs.IPSWMD > 0;
  if (traced) out.write("('     ENTERING CLOS02')");
  fs.trace.op = kTraceFlush;
  if (!pool.ready()) return;
  auto fail = [&](std::int64_t code) {
    fs.IERR = code;
    out.write("('     ERROR FLAG =',I3/' *** ERROR RETURN FROM CLOS02 ***')", fs.IERR);
    error_trace(fs, 0);
  };

  // Every buffer of the pool, fixed ones first; an extended area too small to be used holds none.
  for (std::int64_t i = 0; i < pool.count(); ++i) {
    const std::int64_t p = pool.anchor(i);
    const std::int64_t owner = pool.word(p + kBufOwner);
    const std::int64_t INDX = owner < 0 ? -owner : owner;
    if (owner != 0 && pool.is_file(INDX)) {
      std::int64_t ist = 0;
      const std::int64_t pending = finish_pending(pool, INDX, ist);
      if (pending != 0 && ist == kNoSpace) {
        out.write("('     Unable to extend file when writing.',3I12)", owner, pool.word(p + kBufLad),
                  pool.word(INDX + kFileWritten));
        return fail(kNoSpace);
      }
      if (pending == kPendingCheck) {
        out.write("('     ERROR RETURN FROM ICHK00. IST:',I4,' UNIT:',I10,' INDT:',I10/'     NID:',I10,' NB:',I10,"
                  "' LAD:',I10,' IX:',I10)",
                  ist, pool.word(INDX + kFileUnit), INDX - kHeadOffset, INDX, p, pool.word(p + kBufLad), i + 1);
        return fail(pending);
      }
      if (pending == kPendingWait) {
        out.write("('     ERROR RETURN FROM IWAT00: IST=',I4,' INDX=',I10)", ist, INDX);
        return fail(pending);
      }
      if (pool.word(p + kBufOwner) > 0) {
        const std::int64_t written = write_buffer(pool, p, INDX);
        fs.trace.INDX = INDX;
        fs.trace.IBUF = p;
        fs.trace.IP = pool.word(p + kBufLad);
        fs.trace.IST = written;
        if (written == kNoSpace) {
          out.write("('     Unable to extend file when writing.',3I12)", owner, pool.word(p + kBufLad),
                    pool.word(INDX + kFileWritten));
          return fail(kNoSpace);
        }
        if (written < pool.NWR) return fail(-1);
        if (fs.IPSWMD != 0) IBTR02(fs, i + 1);
      }
    }
    // The buffer's words IA(p-1) .. IA(p+NWR+3), checked once as one run.
    const std::span<std::int64_t> buffer = pool.words(p - 1, pool.LNGTBF);
    std::int64_t& back = buffer[0];                   // IA(p-1)
    std::int64_t& forward = buffer[1];                // IA(p)
    std::int64_t* const control = buffer.data() + 2;  // IA(p+1) .. IA(p+NWR+3)
    if (pool.in_nodes(back) && pool.in_nodes(forward)) {
      // unlink(), through the buffer's own words.
      const std::int64_t before = back;
      const std::int64_t after = forward;
      pool.word(before) = after;
      pool.word(after - 1) = before;
    }
    // Cleared in one pass: the whole pool, a million words, is cleared on every close. Only the pieces
    // that are not zero are written: a buffer that never held a block is read, not written again.
    platform::clear_nonzero(
        control, static_cast<std::size_t>(pool.NWR + kBufData - kBufLad) * sizeof(std::int64_t));
    // link_after() behind the free chain's last buffer, through the buffer's own words.
    const std::int64_t node = pool.word(pool.H - 1);
    const std::int64_t after = pool.word(node);
    forward = after;
    back = node;
    pool.word(after - 1) = p;
    pool.word(node) = p;
  }
  // The chains are empty now; a file head that a damaged link left pointing elsewhere is reset too.
  auto empty = [&](std::int64_t INDX) {
    if (!pool.is_file(INDX) || (pool.word(INDX + kFileFirst) == 0 && pool.word(INDX + kFileLast) == 0)) return;
    pool.word(INDX + kFileFirst) = INDX;
    pool.word(INDX + kFileLast) = INDX;
  };
  for (std::int64_t i = 1; i <= fs.area.NMDF; ++i) empty(kPacketWords * i);
  if (fs.area.NCDF > 0 && fs.start.cd.cd_packet > 0) {
    empty(fs.start.cd.cd_packet + kHeadOffset);
    for (std::int64_t j = 1; j <= fs.start.cd.highest_array; ++j)
      empty(fs.start.cd.cd_packet + kHeadOffset + fs.start.cd.entry_size * j);
  }
  const std::span<std::int64_t> slots = pool.words(pool.H + kFirstSlot, pool.NH);
  std::fill(slots.begin(), slots.end(), 0);
  fs.start.use_counter = 1;
  if (traced) out.write("('     LEAVING CLOS02')");
}

void HCHK02(FileSystemContext& fs) {
  Pool pool(fs);
  PrintUnit out(fs);
  if (fs.IPSWMD > 2) out.write("('ENTERING HCHK02 : IFILE=',I4)", fs.area.NMDF);
  if (!pool_usable(pool, out)) return;

  // 1: every slot against the buffer it names.
  std::int64_t active = 0, previous = 0, colliding = 0, unused = 0;
  for (std::int64_t h = 0; h < pool.NH; ++h) {
    const std::int64_t s = pool.slot(h);
    if (s == 0) {
      ++unused;
    } else if (s == -1) {
      ++previous;
    } else if (s < 0) {
      colliding += -s;
    } else {
      ++active;
      const bool buffer = pool.is_buffer(s);
      const std::int64_t owner = buffer ? pool.word(s + kBufOwner) : 0;
      const std::int64_t lad = buffer ? pool.word(s + kBufLad) : 0;
      const std::int64_t value = buffer && owner != 0 ? pool.hash(owner < 0 ? -owner : owner, lad) : -1;
      if (value != h) {
        fs.IERR = kHashDamaged;
        out.write("(' HCHK02 Undetected error in hashing table.'/'        Hash value        ',I8/"
                  "'        Hash table index  ',I8/'        Hash table entry L',I8/'        Buffer index   LAD',I8/"
                  "'        NRBUF             ',I8/'        Record Address',I12)",
                  value, h, s, lad, owner, lad / pool.NWR + 1);
      }
    }
  }
  // 2.
  out.write("('     Hashing table size',I6/'     Active entries    ',I6/'     Previous collision',I6/"
            "'     Collision entries ',I6/'     Unused entries    ',I6/'     Free Buffers      ',I6)",
            pool.NH, active, previous, colliding, unused, fs.start.NBUF - active - previous - colliding);
  if (active + previous + colliding > fs.start.NBUF) out.write("(' ERROR  HCHK02 Number of Entries exceed Buffers.')");

  // 3: every buffered MD-file's chain against the table.
  for (std::int64_t i = 1; i <= fs.area.NMDF; ++i) {
    const std::int64_t INDX = kPacketWords * i;
    if (!pool.is_file(INDX) || pool.word(INDX + kFileBlockCode) < 0) continue;
    std::int64_t ist = 0;
    if (finish_pending(pool, INDX, ist) < 0) {
      fs.IERR = -211;
      out.write("(' *** Error from finish of asyncronous transfer. IST:',I6)", ist);
      continue;
    }
    std::int64_t steps = 0;
    for (std::int64_t q = pool.word(INDX + kFileFirst); q != INDX; q = pool.word(q)) {
      if (++steps > fs.start.NBUF) {
        fs.IERR = -204;
        out.write("('CHAIN OF BUFFERS IS LINKED IN LOOP. N:',I8)", steps);
        break;
      }
      if (!pool.is_buffer(q)) {
        fs.IERR = kHashDamaged;
        out.write("(' ERROR  HCHK02 Hash table entry is wrong.'/'        IC =',I6,' is not equal to  IH =',I6/"
                  "'        LAD=',I8,' NRBUF=',I8,' IBUF=',I12)",
                  std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, INDX, q);
        break;
      }
      const std::int64_t lad = pool.word(q + kBufLad);
      const std::int64_t h = pool.hash(INDX, lad);
      const std::int64_t s = pool.slot(h);
      if (s == 0 || (s > 0 && s != q)) {
        fs.IERR = kHashDamaged;
        out.write("(' ERROR  HCHK02 Hash table entry is wrong.'/'        IC =',I6,' is not equal to  IH =',I6/"
                  "'        LAD=',I8,' NRBUF=',I8,' IBUF=',I12)",
                  s, h, lad, INDX, q);
      }
    }
  }
}

void IBTR02(FileSystemContext& fs, std::int64_t step) {
  const PoolTrace& t = fs.trace;
  const std::int64_t level = std::max(std::abs(fs.IPSWCD), std::abs(fs.IPSWMD));
  if (t.op != kTraceError && level < 3) return;
  const std::string_view text = t.op >= 1 && t.op <= 6 ? kTraceText[static_cast<std::size_t>(t.op)] : kTraceText[0];
  Pool pool(fs);
  PrintUnit out(fs);
  const bool file = pool.is_file(t.INDX);
  auto file_word = [&](std::int64_t r) { return file ? pool.word(t.INDX + r) : std::int64_t{0}; };
  if (fs.start.trace_lines % 25 == 0) {
    out.write("(' TEXT OP UNIT INDX    N      IP   IA    LAD     IST ','      ',"
              "'MRC     L       IRD    ISKR    IBUF NBUF','   IACCL LADASY')");
  }
  out.write("(1X,A4,I3,3I5,I8,I5,I7,I8,I10,8X,2I8,8X,5X,8X,I8)", text, step, file_word(kFileUnit), t.INDX, t.N, t.IP,
            t.IA, t.IBUF, t.IST, file_word(kFileWritten), file_word(kFileLast), file_word(kFileFirst),
            file_word(kFilePending));
  if ((t.op == kTraceError || level >= 4) && file && pool.ready()) {
    std::int64_t steps = 0;
    for (std::int64_t q = pool.word(t.INDX + kFileFirst); q != t.INDX && pool.is_buffer(q) && steps < fs.start.NBUF;
         q = pool.word(q), ++steps) {
      const auto data = pool.data(q);
      out.write("(5X,'BUFFER',I10,' LINKS',2I10,' LAD',I12,' OWNER',I8,' STAMP',I10,' DATA',3I21)", q,
                pool.word(q - 1), pool.word(q), pool.word(q + kBufLad), pool.word(q + kBufOwner),
                pool.word(q + kBufStamp), data[0], data[1], data[2]);
    }
  }
  ++fs.start.trace_lines;
}

void ICPY02(std::span<const std::int64_t> FROM, std::span<std::int64_t> TO, std::int64_t N) {
  if (N <= 0) return;
  if (static_cast<std::uint64_t>(N) > FROM.size() || static_cast<std::uint64_t>(N) > TO.size()) {
    const std::int64_t index[1] = {N};
    const std::int32_t extent[1] = {
        static_cast<std::int32_t>(std::min<std::size_t>(std::min(FROM.size(), TO.size()), INT32_MAX))};
    platform::index_outside("ICPY02", index, extent);
  }
  std::copy_n(FROM.begin(), N, TO.begin());
}

std::int64_t MAXE02(FileSystemContext& fs, std::int64_t INDX) {
  Pool pool(fs);
  if (!pool.ready() || !pool.is_file(INDX)) return 0;
  // The words above the last fixed buffer, in 19-word slots from the top down.
  const std::int64_t last_used = pool.p0 + pool.fixed * pool.LNGTBF - 2;
  const std::int64_t INDT = INDX - kHeadOffset;
  for (std::int64_t base = fs.LENGT - kPacketWords; base > last_used; base -= kPacketWords) {
    if (pool.word(base + packet::kOpenedBy) != 0 || pool.word(base + packet::kPreviousBuffer) != 0 ||
        pool.word(base + packet::kNextBuffer) != 0)
      continue;
    for (std::int64_t r = 1; r <= kPacketWords; ++r) pool.word(base + r) = pool.word(INDT + r);
    const std::int64_t added = base + kHeadOffset;
    link_after(pool, INDX, added);
    pool.word(base + packet::kOpenedBy) = 0;
    return added;
  }
  return 0;
}

}  // namespace feldok
