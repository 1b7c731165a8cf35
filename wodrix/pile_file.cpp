/*
 * Writes the built model to unit NFPILE record by record: label, counts and section rows, then
 * each pile with its special rows spread over node tables. Records go through one checked write,
 * and the first failure unwinds through false returns, leaving its code in IERR and its message on
 * NFMSG. The section rows, nodes and element sections come from BUILD_WDRX, so the build must have
 * succeeded first.
 */
#include "wodrix/pile_file.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "frame/frame_context.hpp"
#include "gencommon/write_error.hpp"
#include "platform/units.hpp"

namespace wodrix {
namespace {

// A node range error and a write error share the code 1; only the message tells them apart.
constexpr std::int32_t kNodeRangeError = 1;
constexpr std::int32_t kDummyDisplError = 2;
constexpr std::int32_t kWriteError = 1;

// One table of six components at the nodes 1..101 of a pile.
using NodeTable = platform::OneBased<double, 6, kMaxNod>;

class Writer {
 public:
  explicit Writer(WodrixContext& wc) : pc_(wc.pc), io_(wc.fc.io) {}

  // Every record write is checked: a failed one is reported and ends the file, so that an incomplete
  // pile data file never passes for a complete one.
  bool put(const platform::RecordWriter& record) {
    if (io_.write_record(pc_.NFPILE, record.bytes()) == 0) return true;
    gencommon::write_error_report(io_, pc_.NFMSG, "SAVE", pc_.NFPILE);
    pc_.IERR = kWriteError;
    return false;
  }

  bool node_values(std::span<const double> values) {
    platform::RecordWriter r;
    r.f64s(values);
    return put(r);
  }

  bool pile(std::int32_t np);
  void run();

 private:
  PILCTL& pc_;
  platform::IoContext& io_;
};

bool Writer::pile(std::int32_t np) {
  const std::int32_t nel = pc_.NEL(np);
  const std::int32_t nodes = nel + 1;
  {
    platform::RecordWriter r;
    r.i32(np).i32(pc_.IFIX(np)).i32(nel).i32(pc_.ICTIP(np));
    if (!put(r)) return false;
  }
  std::array<double, kMaxNod> column{};
  // The view covers just the first NEL + 1 values of column, which is refilled before each record,
  // so a 10-element pile writes 11 values.
  const std::span<const double> nodal(column.data(), static_cast<std::size_t>(nodes));
  for (const auto* coord : {&pc_.XNODE, &pc_.YNODE, &pc_.ZNODE}) {
    for (std::int32_t n = 1; n <= nodes; ++n) column[static_cast<std::size_t>(n) - 1] = (*coord)(n, np);
    if (!node_values(nodal)) return false;
  }

  // Work tables of springs, loads and soil displacements; a later special row wins at a node.
  auto springs = std::make_unique<NodeTable>("SAVE.SPRINGS");
  auto loads = std::make_unique<NodeTable>("SAVE.LOADS");
  auto displ = std::make_unique<NodeTable>("SAVE.DISPL");
  for (std::int32_t h = 1; h <= pc_.NSPEC; ++h) {
    if (np < pc_.SPCRNG(1, h) || np > pc_.SPCRNG(2, h)) continue;
    const std::int32_t nd1 = pc_.SPCRNG(3, h);
    const std::int32_t nd2 = pc_.SPCRNG(4, h);
    // One row may cover piles of different lengths, so its last node is checked against each pile
    // it covers, temperature rows included.
    if (nd2 > nodes) {
      io_.write(pc_.NFMSG, "(/,' **** SPECIAL NODE VALUES PROBLEM',/,' PILE, NODE, MAX ALLOWED NODE =',3I5)", np,
                nd2, nodes);
      pc_.IERR = kNodeRangeError;
      return false;
    }
    const std::int32_t code = pc_.SPCCOD(h);
    // Temperature rows fill no table here; the strains further down come from TNODE.
    if (code == kSpecTemperature) continue;
    NodeTable& table = code == kSpecSpring ? *springs : code == kSpecLoad ? *loads : *displ;
    for (std::int32_t n = nd1; n <= nd2; ++n) {
      // All six components are replaced, zeros included, not added: spring rows for nodes 1 to 5
      // and then 4 to 8 leave nodes 4 and 5 with the second row's values.
      for (std::int32_t k = 1; k <= 6; ++k) table(k, n) = pc_.SPCVAL(k, h);
    }
  }
  if (nel == 0) {
    const NodeTable& s = *springs;
    const NodeTable& d = *displ;
    const double spring_sum = s(1, 1) + s(2, 1) + s(3, 1);
    // Absolute values keep opposite displacements from cancelling: 0.01 and -0.01 sum to 0.02, so
    // they are still found.
    const double displ_sum = std::fabs(d(1, 1)) + std::fabs(d(2, 1)) + std::fabs(d(3, 1));
    if (!(spring_sum > 1.0e-10) && displ_sum >= 1.0e-10) {
      io_.write(pc_.NFMSG,
                "(/,' **** SPECIAL NODE VALUES PROBLEM',/,' SOIL DISPL WERE GIVEN AT DUMMY PILE =',I5,/,"
                "1P,3E12.4)",
                np, d(1, 1), d(2, 1), d(3, 1));
      pc_.IERR = kDummyDisplError;
      return false;
    }
  }
  for (std::int32_t k = 1; k <= 6; ++k) {
    for (const NodeTable* table : {springs.get(), loads.get(), displ.get()}) {
      for (std::int32_t n = 1; n <= nodes; ++n) column[static_cast<std::size_t>(n) - 1] = (*table)(k, n);
      if (!node_values(nodal)) return false;
    }
  }
  if (nel == 0) return true;

  platform::RecordWriter sizes;
  platform::RecordWriter properties;
  for (std::int32_t e = 1; e <= nel; ++e) {
    const std::int32_t sec = pc_.ISECEL(e, np);
    // Lengths are taken between stored nodes, so copied piles need no segment data.
    const double dx = pc_.XNODE(e + 1, np) - pc_.XNODE(e, np);
    const double dy = pc_.YNODE(e + 1, np) - pc_.YNODE(e, np);
    const double dz = pc_.ZNODE(e + 1, np) - pc_.ZNODE(e, np);
    sizes.f64(pc_.SECROW(seccol::kDiameter, sec)).f64(std::sqrt(dx * dx + dy * dy + dz * dz));
    // The mean of the two end values times the material's factor: 20 and 30 with 1.0e-5 give
    // 2.5e-4.
    const double strain = 0.5 * (pc_.TNODE(e, np) + pc_.TNODE(e + 1, np)) * pc_.EPSTMP(pc_.SECMAT(sec));
    // Each pair is a 4-byte section number followed by an 8-byte strain, packed without padding.
    properties.i32(sec).f64(strain);
  }
  return put(sizes) && put(properties);
}

void Writer::run() {
  io_.rewind(pc_.NFPILE);
  {
    platform::RecordWriter r;
    r.text(pc_.LABEL.view(), 80);
    if (!put(r)) return;
  }
  {
    platform::RecordWriter r;
    r.i32(pc_.NUMPIL).i32(pc_.NUMCRS);
    if (!put(r)) return;
  }
  for (std::int32_t i = 1; i <= pc_.NUMCRS; ++i) {
    platform::RecordWriter r;
    for (std::int32_t c = 1; c <= seccol::kCount; ++c) r.f64(pc_.SECROW(c, i));
    if (!put(r)) return;
  }
  for (std::int32_t np = 1; np <= pc_.NUMPIL; ++np) {
    if (!pile(np)) return;
  }
}

}  // namespace

// The outcome is left in IERR, which is not cleared here, so it must be zero on entry for the
// caller's test to hold.
void SAVE_WDRX(WodrixContext& wc) {
  Writer writer(wc);
  writer.run();
}

}  // namespace wodrix
