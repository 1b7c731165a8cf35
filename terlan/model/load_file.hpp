// The pile-head load file LOAD.09 on NF9, record by record: the one module through which the analysis reads
// it, both where it counts the file's load vectors at its open and where LOAD and LOAD_KDMR take one load
// vector at a time, so that the two cannot take the file's layout differently.
// Per load vector: a label record of 80 bytes, a count record of 4 bytes (the number of loaded piles) and as
// many pile records of 4 + 48 bytes (pile number, six loads) as the count; a record of any other length is
// a read error.
// count_load_vectors reads, at the open, the load vectors the deck asks for (NUMVEC) as the vector reading
// would, and rewinds the file. A file that ends before them, or whose record cannot be read or has another
// length than its layout, would end the run only at that load vector, after the earlier ones were solved and
// the run's output files made anew; so the run ends here, before any of them is opened.
// Failure: LoadFile::next and LoadFile::rewind end the run (under the reading routine's name: " **** SR/LOAD
//   : END-OF-FILE AT UNIT "9"", " **** SR/LOAD : ERROR TRYING TO READ FILE "9""; the status the record layer
//   gave, 1 for a record of the wrong length). count_load_vectors ends the run with " **** SR/TERLA1 : FILE
//   "LOAD.09" HOLDS FEWER LOAD VECTORS THAN NUMVEC  HELD,NUMVEC=" (the vectors read whole and NUMVEC) and
//   "  IERR=" with the status of the read that failed (-1 for a file that ends between load vectors), which
//   is the run's exit status as it would have been at that load vector; a failed rewind ends it with the
//   same line as LoadFile::rewind under TERLA1. A count record other than NLPH stops the count without a
//   word: the vector reading reports it (error 820) at its load vector, as before the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"

namespace terlan {

// Record sizes of LOAD.09: label, count, pile load (pile number and six loads).
inline constexpr std::size_t kLoadLabelBytes = 80;
inline constexpr std::size_t kLoadCountBytes = 4;
inline constexpr std::size_t kPileLoadBytes = 4 + 6 * 8;
// The status of a record whose length is not that of its layout: the record layer has none for it.
inline constexpr std::int32_t kLoadRecordWrongLength = 1;

// The records of LOAD.09 on NF9, each taken whole and held to the size of its layout; the lines of a
// failure name `routine`, and its error end takes `run_code`.
class LoadFile {
 public:
  LoadFile(TerlanContext& ctx, std::string_view routine, std::int32_t run_code = kRunCodeStop);

  // Rewinds NF9; a failed rewind ends the run.
  void rewind();
  // The next record, which must hold exactly `size` bytes; an end of file or a failed read ends the run.
  platform::RecordReader next(std::size_t size);
  // The same without ending the run: the status of the read (kLoadRecordWrongLength for a record of
  // another length), the record in `bytes()` when it is 0.
  std::int32_t read(std::size_t size);
  std::span<const std::byte> bytes() const { return bytes_; }

  // The pile number of a pile load record outside 1..NPH: nothing is stored beside FIXLOD.
  [[noreturn]] void pile_out_of_range(std::int32_t vector, std::int32_t record, std::int32_t pile);

 private:
  [[noreturn]] void stop(std::string_view text, std::int32_t status);

  TerlanContext& ctx_;
  std::string_view routine_;
  std::int32_t run_code_;
  std::int32_t unit_;
  std::vector<std::byte> bytes_;
};

// At the open of LOAD.09 (LOAPIL 1, loaded piles NLPH not 0): the first NUMVEC load vectors read whole, then
// the file rewound; a file that holds fewer ends the run (above).
void count_load_vectors(TerlanContext& ctx);

}  // namespace terlan
