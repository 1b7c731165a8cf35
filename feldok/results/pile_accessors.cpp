#include "feldok/results/pile_accessors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "feldok/results/element_tables.hpp"
#include "feldok/results/part_records.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/sequential_records.hpp"
#include "frame/messages.hpp"
#include "frame/numbers.hpp"
#include "frame/strings.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// ---- texts -----------------------------------------------------------------------------------------------

constexpr std::string_view kCplError = "GETCPL: Error from PLIDKIT";
constexpr std::string_view kCplMismatch = "GETCPL: Data mismatch, not sequential concept numbering";
constexpr std::string_view kCplNotFound = "GETCPL: Concept $$$$$$$$ not found";
constexpr std::string_view kCplNoFixedTo = "Unable to find FIXED TO data for concept $$$$$$$$";
constexpr std::string_view kCenError = "GETCEN: Error from PLIDKIT";
constexpr std::string_view kCenNoConcept = "GETCEN: Concept $$$$$$$$ does not exist";
constexpr std::string_view kCenNoMesh = "GETCEN: Mesh data for concept $$$$$$$$ does not exist";
constexpr std::string_view kCenMismatch = "GETCEN: Data mismatch for concept $$$$$$$$";
constexpr std::string_view kConatUnknown = "GETCONAT: Searched attribute not available";
constexpr std::string_view kConatError = "GETCONAT: Error from PLIDKIT:";
constexpr std::string_view kGf1NoElement1 = "JXTGF1 called with IELNO = 0, but no data has";
constexpr std::string_view kGf1NoElement2 = "been read. Call JXTGF1 with a positive element";
constexpr std::string_view kGf1NoElement3 = "number first.";
constexpr std::string_view kGf1Option = "JXTGF1 called with illegal OPTION:";
constexpr std::string_view kGf1Mxval = "JXTGF1 called with illegal value of MXVAL: $$$$$$$";
constexpr std::string_view kGf1MxvalTail = ". The value must be positive.";

// The message levels of the accessors.
constexpr std::int32_t kLevel = 1;
constexpr std::int32_t kLevelGf1 = 5;

// ---- record names, codes and layouts ----------------------------------------------------------------------

constexpr std::string_view kConcept = "SCONCEPT";
constexpr std::string_view kMesh = "SCONMESH";
constexpr std::string_view kElement = "GELMNT1";
constexpr std::string_view kElementRef = "GELREF1";
constexpr std::string_view kPipe = "GPIPE";
constexpr std::string_view kCoord = "GCOORD";
constexpr std::string_view kBoundary = "BNBCD";
constexpr std::string_view kPileProperties = "SPROPILE";

constexpr std::int32_t kPileConcept = 6;      // SCONCEPT value 3 of a pile concept
constexpr std::int32_t kShellConcept = 3;     // the other concept type that carries meshes
constexpr std::int32_t kFixedToFlag = 10;     // SCONCEPT value 4 of a concept fixed to a given node
constexpr std::int32_t kElementMesh = 2;      // SCONMESH value 4
constexpr std::int32_t kNodeMesh = 1;
constexpr std::int32_t kBeamElement = 15;     // GELMNT1 value 4 that GETCEN accepts
constexpr std::int32_t kFixedToCode = 901;    // SPROPILE code of the node a pile is fixed to
constexpr std::int32_t kBoundaryCodes = 6;    // BNBCD value 3 of an accepted connection node
constexpr std::int32_t kFixedCode = 4;        // BNBCD values 4 to 9 of an accepted connection node
constexpr std::int32_t kFirstListValue = 14;  // GELREF1: the per-node lists start here
constexpr float kDefaultTolerance = 0.001F;

// Room asked of the reader for each record.
constexpr std::int32_t kConceptValues = 800;
constexpr std::int32_t kMeshValues = 100;
constexpr std::int32_t kCoordValues = 100;
constexpr std::int32_t kPipeValues = 200;
constexpr std::int32_t kPropertyValues = 100;   // GETCPL's SPROPILE data
constexpr std::int32_t kAttributeValues = 200;  // GETCONAT's property data
constexpr std::int32_t kRecordRoom = kConceptValues;

// One record as the reader gave it: values 1..nw of a buffer of kRecordRoom. A value is used only when it
// is one of the record's: a count or index from the file never reaches past the values read.
struct Record {
  platform::OneBased<float, kRecordRoom> q{"RECORD"};
  std::int32_t nw = 0;

  bool has(std::int32_t k) const { return k >= 1 && k <= nw; }
  std::int32_t integer(std::int32_t k) const { return frame::nint(q(k)); }
};

// GRES73 of the record of `name` with the one reference `ref`, at most `maxw` values; the status.
std::int32_t read_record(ResultsContext& rc, std::string_view name, std::int32_t ref, std::int32_t maxw, Record& r) {
  const std::array<std::int32_t, 1> iref{ref};
  std::int32_t st = 0;
  r.nw = 0;
  GRES73(rc, name, r.nw, iref, 1, r.q.storage().first(static_cast<std::size_t>(maxw)), maxw, st);
  r.nw = std::clamp(r.nw, 0, maxw);
  return st;
}

// The extent of the first reference value of a group (GNRC73); the status.
std::int32_t first_extent(ResultsContext& rc, std::string_view name, std::int32_t& extent) {
  std::array<std::int32_t, 3> ext{};
  std::int32_t nrec = 0, nref = 0, st = 0;
  GNRC73(rc, name, nrec, ext, nref, st);
  extent = ext[0];
  return st;
}

// ---- messages ----------------------------------------------------------------------------------------------

// One message at `level`: the lines given; or a line whose "$" field takes `number`, then further lines.
void report(ResultsContext& rc, std::int32_t level, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) frame::MSGPUT(rc.fs.fc, line);
  frame::MSGUSE(rc.fs.fc, level);
}
void report(ResultsContext& rc, std::int32_t level, std::string_view line, std::int32_t number,
            std::initializer_list<std::string_view> more = {}) {
  frame::MSGPUT(rc.fs.fc, line);
  frame::MSGINT(rc.fs.fc, number);
  for (const std::string_view l : more) frame::MSGPUT(rc.fs.fc, l);
  frame::MSGUSE(rc.fs.fc, level);
}

// ---- GETCPL --------------------------------------------------------------------------------------------------

// The connection of a pile concept that is not fixed to a given node: the first accepted connection node
// whose coordinates lie within the tolerance of the pile node's, 0 when none. False after its message.
bool connection_by_coordinates(ResultsContext& rc, const Record& conc, float ftol, std::int32_t& inode) {
  // The node mesh stands behind the n element meshes: 8 + n must be one of the record's values.
  const std::int32_t n = conc.has(6) ? conc.integer(6) : -1;
  if (n < 0 || n > conc.nw - 8) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  const std::int32_t element_mesh = conc.integer(8);
  const std::int32_t node_mesh = conc.integer(8 + n);

  Record r;
  // A mesh or element record that does not exist names the reference asked for.
  auto failed_read = [&](std::int32_t st, std::int32_t ref) {
    if (st >= status73::kReferenceOutside) {
      report(rc, kLevel, kCplNotFound, ref);
    } else {
      report(rc, kLevel, {kCplError});
    }
    return false;
  };

  // The element mesh and the geometry of its element.
  std::int32_t st = read_record(rc, kMesh, element_mesh, kMeshValues, r);
  if (st != 0) return failed_read(st, element_mesh);
  if (!r.has(6) || r.integer(4) != kElementMesh) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  const std::int32_t element = r.integer(6);
  st = read_record(rc, kElementRef, element, kElementRecordValues, r);
  if (st != 0) return failed_read(st, element);
  if (!r.has(10)) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  std::int32_t geometry = r.integer(10);
  if (geometry == -1) {
    if (!r.has(kFirstListValue)) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    geometry = r.integer(kFirstListValue);
  }

  // The tolerance scales with the pipe of that geometry; a geometry without its pipe record is an error,
  // so that the scale never comes from another pipe's record.
  std::int32_t ndata = 0, irix = 0;
  const std::array<std::int32_t, 1> key{geometry};
  GETRIX(rc, kPipe, ndata, key, 1, r.q.storage().first(kPipeValues), kPipeValues, irix, st);
  if (st != 0 || ndata < 4) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  const float tolerance = r.q(4) * ftol;

  // The pile node.
  st = read_record(rc, kMesh, node_mesh, kMeshValues, r);
  if (st != 0) return failed_read(st, node_mesh);
  if (!r.has(6) || r.integer(4) != kNodeMesh) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  const std::int32_t pile_node = r.integer(6);
  if (read_record(rc, kCoord, pile_node, kCoordValues, r) != 0 || !r.has(5)) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  const float xp = r.q(3), yp = r.q(4), zp = r.q(5);

  // The search over the nodes that are held in all six directions.
  std::int32_t nodes = 0;
  if (first_extent(rc, kCoord, nodes) != 0) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  inode = 0;
  for (std::int32_t k = 1; k <= nodes; ++k) {
    if (k == pile_node) continue;
    st = read_record(rc, kBoundary, k, kCoordValues, r);
    if (st >= status73::kReferenceOutside) continue;
    if (st != 0) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    if (!r.has(9) || r.integer(3) != kBoundaryCodes) continue;
    bool held = true;
    for (std::int32_t v = 4; v <= 9; ++v) held = held && r.integer(v) == kFixedCode;
    if (!held) continue;
    if (read_record(rc, kCoord, k, kCoordValues, r) != 0 || !r.has(5)) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    if (std::fabs(r.q(3) - xp) <= tolerance && std::fabs(r.q(4) - yp) <= tolerance &&
        std::fabs(r.q(5) - zp) <= tolerance) {
      inode = k;
      return true;
    }
  }
  return true;
}

// The connection of a concept fixed to a given node: minus the node of its first SPROPILE code 901.
bool connection_fixed_to(ResultsContext& rc, std::int32_t iconc, std::int32_t& inode) {
  Record r;
  std::int32_t ndata = 0, ierr = 0;
  GETCAT(rc, iconc, kPileProperties, r.q.storage().first(kPropertyValues), kPropertyValues, ndata, ierr);
  if (ierr == 0) {
    const std::int32_t values = std::min(ndata, kPropertyValues);
    for (std::int32_t j = 1; j + 1 <= values; j += 2) {
      if (frame::nint(r.q(j)) == kFixedToCode) {
        inode = -frame::nint(r.q(j + 1));
        return true;
      }
    }
  }
  report(rc, kLevel, kCplNoFixedTo, iconc, {kCplError});
  return false;
}

bool list_pile_concepts(ResultsContext& rc, std::int32_t room, float ftol, std::span<std::int32_t> ICONCL,
                        std::span<std::int32_t> INODEL, std::int32_t& NCONC) {
  // Concepts that cannot be counted are an error with its message: the analysis stops on GETCPL's status
  // and relies on GETCPL's own line to say why.
  std::int32_t concepts = 0;
  if (first_extent(rc, kConcept, concepts) != 0) {
    report(rc, kLevel, {kCplError});
    return false;
  }
  Record conc;
  for (std::int32_t c = 1; c <= concepts; ++c) {
    const std::int32_t st = read_record(rc, kConcept, c, kConceptValues, conc);
    if (st == status73::kRecordNotEstablished) break;
    if (st != 0 || !conc.has(3)) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    if (conc.integer(3) != kPileConcept) continue;
    if (!conc.has(4)) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    if (conc.integer(2) != c) {
      report(rc, kLevel, {kCplMismatch});
      return false;
    }
    // The caller's lists hold `room` concepts: one more is an error, never a write beside them.
    if (NCONC >= room) {
      report(rc, kLevel, {kCplError});
      return false;
    }
    const auto i = static_cast<std::size_t>(NCONC);
    ++NCONC;
    ICONCL[i] = c;
    INODEL[i] = 0;
    std::int32_t inode = 0;
    const bool found = conc.integer(4) == kFixedToFlag ? connection_fixed_to(rc, c, inode)
                                                       : connection_by_coordinates(rc, conc, ftol, inode);
    if (!found) return false;
    INODEL[i] = inode;
  }
  return true;
}

// ---- GETCEN ---------------------------------------------------------------------------------------------------

bool concept_elements(ResultsContext& rc, std::int32_t ICONC, std::int32_t room_el, std::int32_t room_nod,
                      std::span<std::int32_t> IELEM, std::int32_t& NEL, std::span<std::int32_t> INODE,
                      std::int32_t& NNODE) {
  Record conc;
  std::int32_t st = read_record(rc, kConcept, ICONC, kConceptValues, conc);
  if (st >= status73::kReferenceOutside) {
    report(rc, kLevel, kCenNoConcept, ICONC);
    return false;
  }
  if (st != 0 || !conc.has(3)) {
    report(rc, kLevel, {kCenError});
    return false;
  }
  const std::int32_t type = conc.integer(3);
  if (type != kShellConcept && type != kPileConcept) return true;

  // The mesh references are values 8 .. 7 + NEL of the record.
  const std::int32_t nel = conc.has(6) ? conc.integer(6) : -1;
  if (nel < 0 || nel > room_el || nel > conc.nw - 7) {
    report(rc, kLevel, {kCenError});
    return false;
  }
  Record r;
  for (std::int32_t i = 1; i <= nel; ++i) {
    const std::int32_t mesh = seqrec::truncated(conc.q(7 + i));
    st = read_record(rc, kMesh, mesh, kMeshValues, r);
    if (st >= status73::kReferenceOutside) {
      report(rc, kLevel, kCenNoMesh, mesh);
      return false;
    }
    if (st != 0) {
      report(rc, kLevel, {kCenError});
      return false;
    }
    if (!r.has(6) || r.integer(4) != kElementMesh || r.integer(5) != 1) {
      report(rc, kLevel, kCenMismatch, mesh);
      return false;
    }
    const std::int32_t element = r.integer(6);
    IELEM[static_cast<std::size_t>(i - 1)] = element;
    if (read_record(rc, kElement, element, kMeshValues, r) != 0) {
      report(rc, kLevel, {kCenError});
      return false;
    }
    if (!r.has(7) || r.integer(4) != kBeamElement) {
      report(rc, kLevel, kCenMismatch, mesh);
      return false;
    }
    const std::array<std::int32_t, 2> ends{r.integer(6), r.integer(7)};

    // The chain of nodes starts at the free end of the first element, whose two nodes need room for two.
    if (i == 1) {
      if (room_nod < 2) {
        report(rc, kLevel, {kCenError});
        return false;
      }
      INODE[0] = ends[0];
      INODE[1] = ends[1];
      NNODE = 2;
      continue;
    }
    for (const std::int32_t node : ends) {
      if (node == INODE[0]) {
        std::swap(INODE[0], INODE[1]);
        continue;
      }
      bool listed = false;
      for (std::int32_t k = 1; k <= NNODE; ++k) listed = listed || INODE[static_cast<std::size_t>(k - 1)] == node;
      if (listed) continue;
      if (NNODE >= room_nod) {
        report(rc, kLevel, {kCenError});
        return false;
      }
      INODE[static_cast<std::size_t>(NNODE)] = node;
      ++NNODE;
    }
  }
  NEL = nel;
  return true;
}

// ---- GETCONAT ---------------------------------------------------------------------------------------------------

struct Attribute {
  std::string_view key;
  std::string_view record;
  std::int32_t code;
};
constexpr std::array<Attribute, 8> kAttributes{{
    {"TIP-CODE", "SPROPILE", 900},
    {"FIXED-TO", "SPROPILE", 901},
    {"YLD-STRE", "SPROMATR", 300},
    {"EA-NEW", "SPROSECT", 202},
    {"EI-NEW", "SPROSECT", 203},
    {"GA-NEW", "SPROSECT", 204},
    {"GIP-NEW", "SPROSECT", 205},
    {"RO-FLUID", "SPROSECT", 206},
}};

// ---- JXTGF1 -------------------------------------------------------------------------------------------------

// The option names, as one text of eleven 8-character fields; option k reads GELREF1 value k + 2.
constexpr std::array<std::string_view, 11> kOptions{"MATNO   ", "ADDNO   ", "INTNO   ", "MINTNO  ",
                                                    "STRANO  ", "STRENO  ", "STREPONO", "GEONO   ",
                                                    "FIXNO   ", "ECCNO   ", "TRANSNO "};
constexpr std::int32_t kFirstListOption = 8;

// The node count of the kept element: GREM73 of its element type, then ELNODE; 0 or the status -4/-5.
std::int32_t kept_node_count(ResultsContext& rc) {
  AccessorState& a = rc.accessors;
  if (a.node_count_known) return 0;
  const std::array<std::int32_t, 1> iref{a.element};
  std::array<float, 1> type{};
  std::int32_t nw = 0, st = 0, room = 1;
  GREM73(rc, kElement, nw, iref, 1, 4, type, room, st);
  if (st != 0 && st != status73::kLongerThanBuffer) return -4;
  std::int32_t nodes = 0, ierr = 0;
  ELNODE(frame::nint(type[0]), nodes, ierr);
  if (ierr != 0) return -5;
  a.node_count = nodes;
  a.node_count_known = true;
  return 0;
}

std::int32_t element_field(ResultsContext& rc, std::string_view OPTION, std::int32_t IELNO, std::int32_t MXVAL,
                           std::int32_t& NVAL, std::span<std::int32_t> IVAL) {
  AccessorState& a = rc.accessors;
  // Values go into IVAL only as far as it reaches.
  const auto room = static_cast<std::int32_t>(std::min<std::int64_t>(MXVAL, static_cast<std::int64_t>(IVAL.size())));
  if (IELNO == 0) {
    if (a.element == 0) {
      frame::MSGPUT(rc.fs.fc, kGf1NoElement1);
      frame::MSGADD(rc.fs.fc, 1, kGf1NoElement2);
      frame::MSGADD(rc.fs.fc, 1, kGf1NoElement3);
      frame::MSGUSE(rc.fs.fc, kLevelGf1);
      return -3;
    }
  } else {
    // The record is read aside, so that a failed read leaves the kept one as it was.
    Record r;
    if (read_record(rc, kElementRef, IELNO, kElementRecordValues, r) != 0) return -1;
    for (std::int32_t k = 1; k <= r.nw; ++k) a.element_record(k) = r.q(k);
    a.count = r.nw;
    a.element = IELNO;
    a.node_count_known = false;
    a.node_count = 0;
  }

  const std::int32_t option = frame::KEYMAT(OPTION, kOptions);
  if (option < 1) {
    frame::MSGPUT(rc.fs.fc, kGf1Option);
    frame::MSGADD(rc.fs.fc, 1, OPTION);
    frame::MSGUSE(rc.fs.fc, kLevelGf1);
    return -2;
  }
  auto bad_mxval = [&] {
    frame::MSGPUT(rc.fs.fc, kGf1Mxval);
    frame::MSGINT(rc.fs.fc, MXVAL);
    frame::MSGADD(rc.fs.fc, 0, kGf1MxvalTail);
    frame::MSGUSE(rc.fs.fc, kLevelGf1);
    return -6;
  };
  // The field must be one of the record's values.
  if (option + 2 > a.count) return -1;
  const std::int32_t value = frame::nint(a.element_record(option + 2));
  if (option < kFirstListOption || value > 0) {
    if (room <= 0) return bad_mxval();
    NVAL = 1;
    IVAL[0] = value;
    return 0;
  }
  if (value == 0) {
    NVAL = 0;
    return 0;
  }

  // A per-node list, behind the lists of the earlier list options that have one.
  if (const std::int32_t st = kept_node_count(rc); st != 0) return st;
  const std::int32_t nodes = a.node_count;
  if (nodes <= 0) {
    NVAL = nodes;
    return 0;
  }
  if (room <= 0) return bad_mxval();
  std::int64_t start = kFirstListValue;
  for (std::int32_t k = kFirstListOption; k < option; ++k) {
    if (frame::nint(a.element_record(k + 2)) < 0) start += nodes;
  }
  if (start + nodes - 1 > a.count) return -1;
  NVAL = std::min(room, nodes);
  for (std::int32_t k = 1; k <= NVAL; ++k) {
    IVAL[static_cast<std::size_t>(k - 1)] = frame::nint(a.element_record(start + k - 1));
  }
  return NVAL < nodes ? 1 : 0;
}

}  // namespace

void GETCPL(ResultsContext& rc, std::int32_t MAXCONC, float& FTOL, std::span<std::int32_t> ICONCL,
            std::span<std::int32_t> INODEL, std::int32_t& NCONC, std::int32_t& IERR) {
  IERR = 0;
  NCONC = 0;
  if (FTOL <= 0.0F) FTOL = kDefaultTolerance;
  const std::int32_t room = static_cast<std::int32_t>(
      std::min<std::int64_t>({std::max(MAXCONC, 0), static_cast<std::int64_t>(ICONCL.size()),
                              static_cast<std::int64_t>(INODEL.size())}));
  if (!list_pile_concepts(rc, room, FTOL, ICONCL, INODEL, NCONC)) {
    IERR = -1;
    NCONC = 0;
  }
}

void GETCEN(ResultsContext& rc, std::int32_t ICONC, std::int32_t MAXEL, std::int32_t MAXNOD, std::span<std::int32_t> IELEM,
            std::int32_t& NEL, std::span<std::int32_t> INODE, std::int32_t& NNODE, std::int32_t& IERR) {
  IERR = 0;
  NEL = 0;
  NNODE = 0;
  const auto room_el = static_cast<std::int32_t>(std::min<std::int64_t>(MAXEL, static_cast<std::int64_t>(IELEM.size())));
  const auto room_nod = static_cast<std::int32_t>(std::min<std::int64_t>(MAXNOD, static_cast<std::int64_t>(INODE.size())));
  if (!concept_elements(rc, ICONC, room_el, room_nod, IELEM, NEL, INODE, NNODE)) {
    IERR = -1;
    NEL = 0;
    NNODE = 0;
  }
}

void GETRIX(ResultsContext& rc, std::string_view NAME, std::int32_t& NDATA, std::span<const std::int32_t> IVAL,
            std::int32_t N, std::span<float> RDATA, std::int32_t NMAX, std::int32_t& IRIX, std::int32_t& ISTAT) {
  IRIX = 0;
  ISTAT = 0;
  std::array<std::int32_t, 3> ext{};
  std::int32_t nrec = 0, nref = 0;
  GNRC73(rc, NAME, nrec, ext, nref, ISTAT);
  if (ISTAT != 0) return;
  if (nrec <= 0) {
    ISTAT = status73::kRecordNotEstablished;
    return;
  }
  const std::int32_t room = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(NMAX, 0), static_cast<std::int64_t>(RDATA.size())));
  const std::int32_t keys = std::min<std::int32_t>(N, static_cast<std::int32_t>(IVAL.size()));
  for (std::int32_t i = 1; i <= nrec; ++i) {
    const std::array<std::int32_t, 1> iref{i};
    NDATA = 0;
    GRES73(rc, NAME, NDATA, iref, 1, RDATA.first(static_cast<std::size_t>(room)), room, ISTAT);
    if (ISTAT != 0) return;
    // Values 2 .. N + 1 are compared only where the record has them: a shorter record does not match.
    bool match = N <= 0 || (N <= keys && N + 1 <= std::min(NDATA, room));
    for (std::int32_t k = 1; match && k <= N; ++k) {
      match = frame::nint(RDATA[static_cast<std::size_t>(k)]) == IVAL[static_cast<std::size_t>(k - 1)];
    }
    if (match) {
      IRIX = i;
      return;
    }
  }
  ISTAT = status73::kRecordNotEstablished;
  IRIX = 0;
}

void GETCONAT(ResultsContext& rc, std::int32_t ICONC, std::span<const platform::FixedText<8>> KEYS,
              std::span<std::int32_t> IFOUND, std::span<float> VALUE, std::int32_t N, std::int32_t& IERR) {
  IERR = 0;
  const std::int64_t n = std::min<std::int64_t>(
      {N, static_cast<std::int64_t>(KEYS.size()), static_cast<std::int64_t>(IFOUND.size()),
       static_cast<std::int64_t>(VALUE.size())});
  Record r;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    IFOUND[at] = 0;
    VALUE[at] = 0.0F;
    const Attribute* wanted = nullptr;
    for (const Attribute& a : kAttributes) {
      if (KEYS[at] == a.key) wanted = &a;
    }
    if (wanted == nullptr) {
      report(rc, kLevel, {kConatUnknown});
      IERR = -1;
      return;
    }
    std::int32_t ndata = 0, ierr = 0;
    GETCAT(rc, ICONC, wanted->record, r.q.storage().first(kAttributeValues), kAttributeValues, ndata, ierr);
    if (ierr < 0) {
      report(rc, kLevel, {kConatError});
      IERR = -1;
      return;
    }
    const std::int32_t values = std::min(ndata, kAttributeValues);
    for (std::int32_t j = 1; j + 1 <= values; j += 2) {
      if (std::fabs(static_cast<double>(r.q(j)) - wanted->code) <= 0.0001) {
        IFOUND[at] = -1;
        VALUE[at] = r.q(j + 1);
        break;
      }
    }
  }
}

void JXTGF1(ResultsContext& rc, std::string_view OPTION, std::int32_t IELNO, std::int32_t MXVAL, std::int32_t& NVAL,
            std::span<std::int32_t> IVAL, std::int32_t& IERR) {
  NVAL = 0;
  IERR = element_field(rc, OPTION, IELNO, MXVAL, NVAL, IVAL);
  if (IERR < 0) NVAL = 0;
}

}  // namespace feldok
