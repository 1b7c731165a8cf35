// The entry lists of the interaction file, read in place: SPEED_DA's read-ahead of unit 11 holds the
// records in file order, which on a little-endian host is the order of the host's own values, so that a
// reader may take the values where they lie instead of having them copied into arrays of its own.
// A lent record is read exactly as SPEED_DA reads it with IWR 2 (the same blocks counted and refused, the
// same status, pointer and message on the message log); only the values stay in the read-ahead, which
// takes them from a mapping of the file where the file is a scratch file (MINDL.11 of a run without a
// named interaction file), else from its areas read through the system, which are not filled again while
// records lent from them may be in use.
#pragma once

#include <cstdint>
#include <span>

#include "platform/word_order.hpp"

namespace terlan {

struct TerlanContext;

// The values of a lent record. They stay valid, and the same, through any number of later reads of the
// unit, lent or copied, up to the reader's release of the records it was lent, the next write, backspace or
// rewind of the unit through SPEED_DA, the next read of it that fails, or its close. A named file is never
// mapped, so that a program that changes it or cuts it shorter from outside in the meantime changes none
// of them.
struct LentRecord {
  std::span<const std::int32_t> ints;
  std::span<const double> reals;
};

// Whether the records of unit NF can be lent (the interaction file on a host of the file's order).
// `host_is_file_order` is the host's answer; a test gives false to take the path of a host of the other
// order on any machine.
bool interaction_records_lent(std::int32_t NF, bool host_is_file_order = platform::kHostIsFileOrder);

// The status of read_lent_record for a unit whose records cannot be lent: nothing is read, the unit's
// pointer and read-ahead stay as they were, no line is written and no value is lent. (None of SPEED_DA's
// statuses is 3.)
inline constexpr std::int32_t kRecordsNotLent = 3;

// The reader of unit NF is done with every record it was lent: the read-ahead may fill the areas that hold
// them again. A reader that releases what it was lent after each few records reads a file of any length
// through the system in a few areas of the read-ahead's window; one that never does keeps every area it
// was lent from up to the next drop.
void release_lent_records(TerlanContext& ctx, std::int32_t NF);

// Reads the next record of NUMI integers and NUMR reals from unit NF, for which interaction_records_lent
// holds, as SPEED_DA(ctx, 2, NF, NUMI, NUMR, ...) would; with IERR 0 the record's values, else none. Where
// it does not hold (`host_is_file_order` as there) IERR is kRecordsNotLent: a caller asks first.
void read_lent_record(TerlanContext& ctx, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR, LentRecord& record,
                      std::int32_t& IERR, bool host_is_file_order = platform::kHostIsFileOrder);

}  // namespace terlan
