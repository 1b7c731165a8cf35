// The entry lists of the interaction file, read in place: SPEED_DA's read-ahead of unit 11 holds the
// records in file order, which on a little-endian host is the order of the host's own values, so that a
// reader may take the values where they lie instead of having them copied into arrays of its own.
// A lent record is read exactly as SPEED_DA reads it with IWR 2 (the same blocks counted and refused, the
// same status, pointer and message on the message log); only the values stay in the read-ahead, which
// takes them from a mapping of the file where the file is a scratch file (MINDL.11 of a run without a
// named interaction file), else from areas read through the system that are not reused while records
// lent from them may be in use.
#pragma once

#include <cstdint>
#include <span>

namespace terlan {

struct TerlanContext;

// The values of a lent record. They stay valid, and the same, through any number of later reads of the
// unit, lent or copied, up to the next write, backspace or rewind of the unit through SPEED_DA, the next
// read of it that fails, or its close. A named file is never mapped, so that a program that changes it
// or cuts it shorter from outside in the meantime changes none of them.
struct LentRecord {
  std::span<const std::int32_t> ints;
  std::span<const double> reals;
};

// Whether the records of unit NF can be lent (the interaction file on a host of the file's order).
bool interaction_records_lent(std::int32_t NF);

// Whether a reader of unit NF takes its records best as lent ones: records that can be lent, of a file that
// the record service views (a scratch file), so that they are lent from the mapping without a copy. The
// records of a file read through the system (a named one) are copied instead, out of the one area that the
// read-ahead then fills again for each window: lent, they would keep each area from being filled again, and
// a pass would copy the whole file into memory of its own.
bool interaction_records_in_place(const TerlanContext& ctx, std::int32_t NF);

// Reads the next record of NUMI integers and NUMR reals from unit NF, for which interaction_records_lent
// holds, as SPEED_DA(ctx, 2, NF, NUMI, NUMR, ...) would; with IERR 0 the record's values, else none.
void read_lent_record(TerlanContext& ctx, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR, LentRecord& record,
                      std::int32_t& IERR);

}  // namespace terlan
