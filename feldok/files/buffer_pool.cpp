#include "feldok/files/buffer_pool.hpp"

#include <algorithm>
#include <cmath>

#include "feldok/files/control_parameters.hpp"
#include "feldok/files/print_unit.hpp"
#include "frame/config.hpp"
#include "frame/file_units.hpp"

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
  IA.word(H) = H;
  IA.word(H - 1) = H;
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

  // 6: the hashing table, a prime of about three slots per buffer; every slot starts empty.
  std::int64_t n = kSlotsPerBuffer * (NB + NX);
  if (n % 2 == 0) ++n;
  const std::int64_t NH = table_size(n);
  const bool extended_in_use = NX >= kFewestBuffers;
  IA.word(H + 1) = extended_in_use ? st.extended.S : 0;
  IA.word(H + 2) = NH;
  IA.word(H + 3) = 0;
  for (std::int64_t h = 0; h < NH; ++h) IA.word(H + 4 + h) = 0;
  if (fs.IPSWAL >= 0) out.write("(4X,' HASHING TABLE WITH ',I6,' ENTRIES AT INDEX',I5)", NH, H);

  // 7-8: the fixed buffers on the free chain.
  const std::int64_t p0 = next + 7 + NH;
  st.NEXT = p0;
  const std::int64_t NBfinal = (fs.LENGT - (p0 - 2) - kTopReserve) / LNGTBF;
  st.NBUF = NBfinal;
  for (std::int64_t i = 1; i <= NBfinal; ++i) append_free(fs, H, p0 + (i - 1) * LNGTBF);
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

namespace feldok {

std::int64_t IBTS02(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t, std::int64_t&) { return 0; }
std::int64_t IBGT02(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return -6; }
std::int64_t IBRD02(FileSystemContext&, std::int64_t, std::int64_t, std::span<std::int64_t>, std::int64_t&) {
  return -3;
}
std::int64_t IBWT02(FileSystemContext&, std::int64_t, std::int64_t, std::span<const std::int64_t>,
                    std::int64_t&) {
  return -6;
}
void FLSH02(FileSystemContext&, std::int64_t) {}
void CLOS02(FileSystemContext&) {}
void HCHK02(FileSystemContext&) {}
void IBTR02(FileSystemContext&, std::int64_t) {}
void ICPY02(std::span<const std::int64_t>, std::span<std::int64_t>, std::int64_t) {}
std::int64_t MAXE02(FileSystemContext&, std::int64_t) { return 0; }

}  // namespace feldok
