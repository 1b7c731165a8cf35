#include "feldok/results/element_tables.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "feldok/results/record_lookup.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/sequential_records.hpp"
#include "frame/messages.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

// ---- the tables -----------------------------------------------------------------------------------------

struct PropertyKind {
  std::string_view name;
  std::int32_t kind;
};
constexpr std::array<PropertyKind, 8> kPropertyKinds{{{"SPROSECT", 2},
                                                      {"SPROMATR", 3},
                                                      {"SPROSEGM", 4},
                                                      {"SPROHYDR", 5},
                                                      {"SPROCODE", 6},
                                                      {"SPROORIE", 7},
                                                      {"SPROECCE", 8},
                                                      {"SPROPILE", 9}}};
constexpr std::int32_t kNoKind = 0;

constexpr std::int32_t kLastSingleType = 70;
constexpr std::int32_t kFirstFamilyType = 100;
constexpr std::int32_t kLastFamilyType = 163;
constexpr std::int32_t kFamilyClass = 71;
constexpr std::int32_t kCountedNodes = -2;  // the node count of the class is computed from the type

// Validity of element types 1..70 (index t - 1).
constexpr std::array<bool, kLastSingleType> kValidType = [] {
  std::array<bool, kLastSingleType> v{};
  auto mark = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t t = from; t <= to; ++t) v[static_cast<std::size_t>(t - 1)] = true;
  };
  mark(2, 3);
  mark(5, 6);
  mark(8, 13);
  mark(15, 38);
  mark(40, 47);
  mark(51, 52);
  mark(55, 61);
  mark(70, 70);
  return v;
}();

// Node counts of classes 1..71 (index c - 1); 0 for the classes of types that are not valid.
constexpr std::array<std::int32_t, kFamilyClass> kNodeCount{
    0,  2,  3,  0,  4,  6,  0,  8,  4,  2,   // 1-10
    1,  2,  2,  0,  2,  2,  2,  1,  1,  20,  // 11-20
    8,  0,  3,  4,  3,  6,  6,  8,  8,  15,  // 21-30
    10, 6,  4,  6,  8,  18, 15, 12, 0,  2,   // 31-40
    3,  4,  6,  8,  1,  2,  1,  0,  0,  0,   // 41-50
    2,  4,  0,  0,  6,  8,  16, 18, 3,  4,   // 51-60
    9,  0,  0,  0,  0,  0,  0,  0,  0,  -1,  // 61-70
    kCountedNodes};                          // 71: types 100-163

bool valid_type(std::int32_t t) { return t >= 1 && t <= kLastSingleType && kValidType[static_cast<std::size_t>(t - 1)]; }

std::int32_t node_count(std::int32_t c) {
  return c >= 1 && c <= kFamilyClass ? kNodeCount[static_cast<std::size_t>(c - 1)] : 0;
}

std::int32_t kind_of(std::string_view name) {
  const platform::FixedText<8> n(name);
  for (const PropertyKind& k : kPropertyKinds) {
    if (n == k.name) return k.kind;
  }
  return kNoKind;
}

// ---- GETCAT ------------------------------------------------------------------------------------------------

constexpr std::int32_t kReadValues = 200;
constexpr std::int32_t kSeverity = 1;
constexpr std::string_view kPlidkitError = "GETCAT: Error from PLIDKIT:";

void report(ResultsContext& rc, std::string_view line) {
  frame::MSGPUT(rc.fs.fc, line);
  frame::MSGUSE(rc.fs.fc, kSeverity);
}

// One record of 200 values through GRES73 on the current input: its values (the first NW), NW, status.
struct Record {
  std::vector<float> q = std::vector<float>(kReadValues, 0.0F);
  std::int32_t nw = 0;
  std::int32_t status = 0;

  void read(ResultsContext& rc, std::string_view name, std::int32_t ref) {
    const std::array<std::int32_t, 1> iref{ref};
    nw = 0;
    GRES73(rc, name, nw, iref, 1, q, kReadValues, status);
    nw = std::clamp(nw, 0, kReadValues);
  }
  // Value k (from 1) as a whole number; false when it lies beyond the values read or is not finite.
  bool integer(std::int32_t k, std::int32_t& out) const {
    if (k < 1 || k > nw) return false;
    return seqrec::count_of(static_cast<double>(q[static_cast<std::size_t>(k - 1)]), out);
  }
  // The pair count in value 3, and whether its pairs, values 4 .. 3 + 2n, all lie among the values read.
  bool pairs(std::int32_t& n) const {
    if (!integer(3, n)) return false;
    return n <= 0 || std::int64_t{3} + 2 * std::int64_t{n} <= nw;
  }
};

}  // namespace

void GETCAT(ResultsContext& rc, std::int32_t ICONC, std::string_view PROPNAME, std::span<float> RDATA,
            std::int32_t NRARR, std::int32_t& NDATA, std::int32_t& IERR) {
  IERR = 0;
  NDATA = 0;
  const std::int32_t K = kind_of(PROPNAME);
  const std::string_view name = PROPNAME.substr(0, std::min<std::size_t>(PROPNAME.size(), 8));
  // The values are placed only within the caller's array, whatever NRARR says.
  const std::int32_t room = std::min<std::int32_t>(NRARR, static_cast<std::int32_t>(std::min<std::size_t>(RDATA.size(), 0x7FFFFFFF)));
  auto fail = [&](std::string_view line) {
    report(rc, line);
    IERR = -1;
  };

  Record list;
  list.read(rc, "SCONPLIS", ICONC);
  if (list.status >= status73::kReferenceOutside) return;  // no property list: nothing to gather
  // The counts come from the file: a list whose pairs run past the values read is an error, like one
  // that cannot be read, rather than a read of values that are not there.
  std::int32_t n = 0;
  if (list.status != 0 || !list.pairs(n)) return fail(kPlidkitError);

  Record selector, property;
  for (std::int32_t i = 1; i <= n; ++i) {
    std::int32_t code = 0, number = 0;
    if (!list.integer(2 + 2 * i, code) || code != 1) return fail("Only selectors are treated in SCONPLIS");
    if (!list.integer(3 + 2 * i, number)) return fail(kPlidkitError);
    selector.read(rc, "SPROSELE", number);
    std::int32_t m = 0;
    if (selector.status != 0 || !selector.pairs(m)) return fail(kPlidkitError);
    for (std::int32_t j = 1; j <= m; ++j) {
      std::int32_t kind = kNoKind, prop = 0;
      if (!selector.integer(2 + 2 * j, kind) || kind == kNoKind || kind != K) continue;
      // A property record that cannot be read fails the request, so that a value asked for never
      // silently goes missing; a record longer than the read hands back its first 200 values.
      if (!selector.integer(3 + 2 * j, prop)) return fail(kPlidkitError);
      property.read(rc, name, prop);
      if (property.status != 0 && property.status != status73::kLongerThanBuffer) return fail(kPlidkitError);
      for (std::int32_t k = 4; k <= property.nw; ++k) {
        if (NDATA + 1 > room) {
          NDATA = NDATA + 1;
          frame::MSGPUT(rc.fs.fc, kPlidkitError);
          frame::MSGPUT(rc.fs.fc, "NDATA NOW GREATER THAN NRARR !");
          frame::MSGUSE(rc.fs.fc, kSeverity);
          IERR = -1;
          return;
        }
        RDATA[static_cast<std::size_t>(NDATA)] = property.q[static_cast<std::size_t>(k - 1)];
        NDATA = NDATA + 1;
      }
    }
  }
}

void ELCLAS(std::int32_t ITYP, std::int32_t& ICLASS, std::int32_t& IERR) {
  if (ITYP >= 1 && ITYP <= kLastSingleType) {
    ICLASS = ITYP;
    IERR = valid_type(ITYP) ? 0 : -1;
  } else if (ITYP >= kFirstFamilyType && ITYP <= kLastFamilyType) {
    ICLASS = kFamilyClass;
    IERR = 0;
  } else {
    IERR = -1;
  }
}

void ELNODE(std::int32_t ITYPE, std::int32_t& NNODES, std::int32_t& IERR) {
  std::int32_t c = 0;
  ELCLAS(ITYPE, c, IERR);
  if (IERR == -1) {
    NNODES = 0;
    return;
  }
  IERR = 0;
  const std::int32_t count = node_count(c);
  if (count != kCountedNodes) {
    NNODES = count;
    return;
  }
  // 21 and the bits set in ITYPE - 100, counted by division by 32, 16, 8, 4, 2 and 1.
  std::int32_t rest = ITYPE - kFirstFamilyType;
  NNODES = 21;
  for (std::int32_t d = 32; d >= 1; d /= 2) {
    NNODES += rest / d;
    rest %= d;
  }
}

}  // namespace feldok
