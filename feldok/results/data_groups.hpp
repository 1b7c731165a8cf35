// Data groups of the results layer: the fixed table DGRTAB of the 200 predefined groups, the look-ups of a
// record name for reading (GDGR73) and for writing (PDGR73) over the catalogue DGRCAT, the storage-mode
// switch SMOD73 and the repair TXRP73 of packed texts in records read from a byte-swapped MD-file.
// A group's type code is 100 P + 10 T + NREF: T the data-group type 0..5 (record layout), NREF the number
// 0..3 of reference values, P the precision on a direct-access file (DGRTAB holds no hundreds digit).
// Invariants: DGRTAB is constant data; number n (1..200) is the group's position, a blank name marks a
// number without a group; no name stands twice.
// Failure: the look-ups never fail: a name known only to DGRTAB gives 7309, a name of no group 7331, and the
// caller decides. Their traces and the blank-name line go to the print unit IW.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/results/results_context.hpp"

namespace feldok {

inline constexpr std::int32_t kPredefinedGroups = 200;

// The table of predefined data groups: 200 names (blank: no group) and type codes 10 T + NREF.
struct DataGroupTable {
  struct Group {
    std::string_view name;  // without its blank padding; empty for a number without a group
    std::int64_t code = 0;
  };
  std::int64_t count = kPredefinedGroups;
  std::array<Group, kPredefinedGroups> groups{};

  // The name and type code of number n (1..200), checked in every build.
  std::string_view name(std::int64_t n) const { return groups[checked(n)].name; }
  std::int64_t code(std::int64_t n) const { return groups[checked(n)].code; }
  // The number of the group named NAME (blank-padded texts compare equal), 0 when none; a blank NAME
  // names no group.
  std::int64_t find(std::string_view NAME) const;

 private:
  static std::size_t checked(std::int64_t n);
};

namespace data_groups_detail {
struct Def {
  std::int32_t number;
  std::string_view name;
  std::int32_t code;
};
// The 140 defined groups by type code, each with its number.
inline constexpr std::array<Def, 140> kDefined{{
    // code 0
    {2, "CPDATA", 0}, {50, "GGELDES", 0}, {52, "CADATA", 0}, {60, "ASTR", 0}, {153, "RSUMMASS", 0},
    // code 1
    {88, "AMATRIX", 1}, {101, "HIERARCH", 1}, {102, "HSUPTRAN", 1}, {103, "HSUPSTAT", 1}, {124, "AMDFREQ", 1},
    {132, "SCONCEPT", 1}, {133, "SCONMESH", 1}, {134, "SCONPLIS", 1}, {135, "SPROSELE", 1},
    {136, "SPROSECT", 1}, {137, "SPROMATR", 1}, {138, "SPROSEGM", 1}, {139, "SPROHYDR", 1},
    {140, "SPROCODE", 1}, {141, "SPROORIE", 1}, {142, "SPROECCE", 1}, {143, "SPROPILE", 1},
    {144, "SPROSOIL", 1}, {151, "RSUMLOAD", 1}, {152, "RSUMREAC", 1}, {161, "WDRESREF", 1},
    {171, "W1PANPRE", 1},
    // code 2
    {172, "W1PANEL", 2}, {173, "W1MOTION", 2}, {174, "W1VELOCI", 2}, {175, "W1ACCELE", 2}, {181, "RVFATDAM", 2},
    // code 3
    {31, "AMDSTIFF", 3}, {32, "AMDMASS", 3}, {33, "AMDDAMP", 3}, {34, "AMDLOAD", 3}, {90, "GSETMEMB", 3},
    {121, "AMDDISP", 3}, {122, "AMDACCL", 3}, {123, "AMDVELO", 3},
    // code 20
    {1, "IDENT", 20}, {10, "GBEAMG", 20}, {11, "GIORH", 20}, {12, "GUSYI", 20}, {13, "GCHAN", 20},
    {14, "GBOX", 20}, {15, "GPIPE", 20}, {16, "GBARM", 20}, {17, "GTONP", 20}, {18, "MISOSEL", 20},
    {19, "MISOPL", 20}, {20, "MISOHL", 20}, {21, "MISOHNL", 20}, {22, "MISOEML", 20}, {23, "MISOAL", 20},
    {24, "MORSMEL", 20}, {25, "MORSSEL", 20}, {26, "MAXSPR", 20}, {27, "MAXDMP", 20}, {28, "MGSPRNG", 20},
    {29, "MGDAMP", 20}, {58, "GLMASS", 20}, {62, "BROT", 20}, {68, "MORSSOL", 20}, {75, "ACFD", 20},
    {78, "GDOBO", 20}, {79, "GLSEC", 20}, {80, "GIORHR", 20}, {81, "GCHANR", 20}, {82, "GLSECR", 20},
    {83, "MSHGLSP", 20}, {84, "MGLMASS", 20}, {85, "MGLDAMP", 20}, {86, "MGMASS", 20}, {87, "MCNT", 20},
    // code 21
    {6, "GCOORD", 21}, {8, "GELREF1", 21}, {9, "GELTH", 21}, {30, "ADDATA", 21}, {36, "BNBCD", 21},
    {38, "BQDP", 21}, {39, "BNDOF", 21}, {40, "BNTRCOS", 21}, {49, "GELMNT2", 21}, {53, "GELINT", 21},
    {54, "GCROINT", 21}, {55, "GECCEN", 21}, {56, "GUNIVEC", 21}, {59, "GELSTRP", 21}, {64, "BELFIX", 21},
    {69, "MTRSOL", 21}, {70, "MTRMEL", 21}, {71, "MTRSEL", 21}, {104, "GSLAYER", 21}, {105, "GSLPLATE", 21},
    {106, "GSLSTIFF", 21}, {107, "GSEPSPEC", 21}, {108, "GECC", 21}, {109, "GSLSOLID", 21},
    {111, "BRIGDI", 21}, {112, "BRIGVE", 21},
    // code 22
    {35, "AME", 22}, {51, "BSELL", 22}, {72, "BNWALO", 22}, {73, "BEWALO1", 22},
    // code 31
    {5, "GNODE", 31}, {7, "GELMNT1", 31}, {74, "BEMASS1", 31}, {114, "BEDRAG1", 31},
    // code 40
    {3, "DATE", 40}, {4, "TEXT", 40},
    // code 41
    {91, "TDNODE", 41}, {92, "TDELEM", 41}, {93, "TDRESREF", 41}, {94, "TDSERIES", 41}, {95, "TDSUPNAM", 41},
    {96, "TDSETNAM", 41}, {97, "TDLOAD", 41}, {98, "TDSECT", 41}, {99, "TDMATER", 41}, {100, "TSLAYER", 41},
    {131, "TDSCONC", 41}, {182, "TDFATDAM", 41},
    // code 51
    {37, "BLDEP", 51}, {48, "BNMASS", 51}, {61, "BGRAV", 51}, {113, "BRIGAC", 51}, {115, "BNIEQ", 51},
    // code 52
    {41, "BNDISPL", 52}, {42, "BNLOAD", 52}, {43, "BEUSLO", 52}, {45, "BEUVLO", 52}, {46, "BELLO2", 52},
    {47, "BELOAD1", 52}, {63, "BEISTE", 52}, {65, "BNTEMP", 52}, {66, "BNINCO", 52}, {67, "BNACCLO", 52},
    {76, "BELLAX", 52}, {77, "BNLOAX", 52},
}};

consteval DataGroupTable make_table() {
  DataGroupTable t;
  for (const Def& d : kDefined) t.groups[static_cast<std::size_t>(d.number - 1)] = {d.name, d.code};
  return t;
}

// No number is given twice, and every name is at most 8 characters.
consteval bool numbers_and_names_sound() {
  std::array<bool, kPredefinedGroups> taken{};
  for (const Def& d : kDefined) {
    if (d.number < 1 || d.number > kPredefinedGroups || taken[static_cast<std::size_t>(d.number - 1)]) return false;
    if (d.name.empty() || d.name.size() > 8) return false;
    taken[static_cast<std::size_t>(d.number - 1)] = true;
  }
  return true;
}
static_assert(numbers_and_names_sound());
}  // namespace data_groups_detail

inline constexpr DataGroupTable DGRTAB = data_groups_detail::make_table();

// The type T and NREF of a type code.
constexpr std::int32_t group_type(std::int64_t code) { return static_cast<std::int32_t>((code % 100) / 10); }
constexpr std::int32_t group_nref(std::int64_t code) { return static_cast<std::int32_t>(code % 10); }

// Look-up for reading: the catalogue entry of NAME on the current input file, else on the current output
// file (ISTAT 0, IDGR its catalogue index); else a DGRTAB group (IDGR 0, ISTAT 7309); else all 0 and 7331.
void GDGR73(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF,
            std::int32_t& ITYPE, std::int32_t& ISTAT);
// Look-up for writing: only entries of the current output file count as established; a DGRTAB group, or
// else an entry of that name on another file, gives its NREF and ITYPE with IDGR 0 and ISTAT 7309.
void PDGR73(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF,
            std::int32_t& ITYPE, std::int32_t& ISTAT);

// OPER "PUT" stores MODE (false); "GET" answers whether the stored mode includes KEY ("SPLIT",
// "SPLIT+SUPER", "SPLIT+SUPER+MATRIX", "MATRIX", "SPLIT+MATRIX") with MODE the stored mode (0 for another
// key). Another OPER gives false and changes nothing. The result is a logical: -1 true, 0 false.
std::int32_t SMOD73(ResultsContext& rc, std::string_view OPER, std::string_view KEY, std::int64_t& MODE);

// Repairs the packed texts of record NAME, units 1..NW of REC, read from MD-file IFILE when that file was
// found byte-swapped: from unit 6 in DATE and TEXT, from unit 5 in a name-group record (code 41), one text
// after the other. A text whose unit count is 0 or less ends the repair; the units after it are left as
// read. The float form repairs the 32-bit patterns of the values.
void TXRP73(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::span<std::int32_t> REC,
            std::int32_t NW);
void TXRP73(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::span<float> REC, std::int32_t NW);

// The analysis program's names of the look-ups and of the repair.
inline void DGRLOK(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF,
                   std::int32_t& ITYPE, std::int32_t& ISTAT) {
  GDGR73(rc, NAME, IDGR, NREF, ITYPE, ISTAT);
}
inline void DGROUT(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF,
                   std::int32_t& ITYPE, std::int32_t& ISTAT) {
  PDGR73(rc, NAME, IDGR, NREF, ITYPE, ISTAT);
}
inline void TXTFIX(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::span<float> REC,
                   std::int32_t NW) {
  TXRP73(rc, NAME, IFILE, REC, NW);
}

}  // namespace feldok
