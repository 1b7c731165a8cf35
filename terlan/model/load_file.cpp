/*
 * Takes the records of the load file in order and turns whatever is wrong with them into a status
 * or the end of the run. LoadFile::read folds the record layer's status and the length check into
 * one number; next ends the run on a bad one, while count_load_vectors stops at it and reports how
 * far it got. All reads share one buffer, so a record must be used before the following one is
 * asked for.
 */
#include "terlan/model/load_file.hpp"

#include <string>

#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "terlan/model/message_printers.hpp"

namespace terlan {

// The unit number is taken here, so NF9 must be set beforehand. routine_ is a view: the caller's
// text must outlive the object.
LoadFile::LoadFile(TerlanContext& ctx, std::string_view routine, std::int32_t run_code)
    : ctx_(ctx), routine_(routine), run_code_(run_code), unit_(ctx.rc().nftab.NF9) {}

void LoadFile::rewind() {
  const std::int32_t status = ctx_.fc.io.rewind(unit_);
  if (status != platform::iostat::kOk) stop("ERROR TRYING TO READ FILE", status);
}

std::int32_t LoadFile::read(std::size_t size) {
  const std::int32_t status = ctx_.fc.io.read_record(unit_, bytes_);
  if (status != platform::iostat::kOk) return status;
  return bytes_.size() == size ? platform::iostat::kOk : kLoadRecordWrongLength;
}

platform::RecordReader LoadFile::next(std::size_t size) {
  const std::int32_t status = read(size);
  // Tested before the general case, since an end of file is also a status other than kOk and would
  // get the wrong text.
  if (status == platform::iostat::kEndOfFile) stop("END-OF-FILE AT UNIT", status);
  if (status != platform::iostat::kOk) stop("ERROR TRYING TO READ FILE", status);
  return platform::RecordReader(bytes_);
}

void LoadFile::pile_out_of_range(std::int32_t vector, std::int32_t record, std::int32_t pile) {
  RUNCOM& rc = ctx_.rc();
  checked_write(ctx_, routine_, rc.nftab.NF16,
                sr_layout(routine_,
                          "'PILE NUMBER OUT OF RANGE AT UNIT \"',A,'\"'/'  LOAD VECTOR,RECORD,PILE,NPH=',4I5"),
                std::to_string(unit_), vector, record, pile, rc.NPH);
  rc.IERR = 1;
  error_end(ctx_, rc.IERR, run_code_);
}

void LoadFile::stop(std::string_view text, std::int32_t status) {
  checked_write(ctx_, routine_, ctx_.rc().nftab.NF16, sr_layout(routine_, "A,' \"',A,'\"'"), text,
                std::to_string(unit_));
  error_end(ctx_, status, run_code_);
}

namespace {

constexpr std::string_view kRoutine = "TERLA1";

// The status of the first read of the load vector that cannot be read whole, 0 when it is read whole; a
// count other than NLPH sets `other_count`.
std::int32_t read_load_vector(LoadFile& file, std::int32_t NLPH, bool& other_count) {
  if (const std::int32_t s = file.read(kLoadLabelBytes); s != platform::iostat::kOk) return s;
  if (const std::int32_t s = file.read(kLoadCountBytes); s != platform::iostat::kOk) return s;
  std::int32_t count = 0;
  // The count is taken out now because the pile records below are read into the same buffer.
  platform::RecordReader(file.bytes()).i32(count);
  if (count != NLPH) {
    other_count = true;
    return platform::iostat::kOk;
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    if (const std::int32_t s = file.read(kPileLoadBytes); s != platform::iostat::kOk) return s;
  }
  return platform::iostat::kOk;
}

}  // namespace

void count_load_vectors(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  LoadFile file(ctx, kRoutine, kRunCodeStopNoFiles);
  std::int32_t held = 0;
  std::int32_t status = platform::iostat::kOk;
  bool other_count = false;
  // held rises only after a whole vector. With NUMVEC 4 and a file ending after two vectors, the
  // third read fails and the line reports 2 and 4. With NUMVEC 0 nothing is read.
  while (held < rc.NUMVEC) {
    status = read_load_vector(file, rc.NLPH, other_count);
    if (status != platform::iostat::kOk || other_count) break;
    ++held;
  }
  if (status != platform::iostat::kOk) {
    checked_write(ctx, kRoutine, rc.nftab.NF16,
                  sr_layout(kRoutine, "'FILE \"LOAD.09\" HOLDS FEWER LOAD VECTORS THAN NUMVEC  HELD,NUMVEC=',2I5,"
                            "'  IERR=',I5"),
                  held, rc.NUMVEC, status);
    error_end(ctx, status, kRunCodeStopNoFiles);
  }
  file.rewind();
}

}  // namespace terlan
