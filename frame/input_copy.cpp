// Comment-free copy of an input file.
#include "frame/input_copy.hpp"

#include <algorithm>
#include <string>

#include "frame/frame_context.hpp"
#include "frame/input_reader.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"

namespace frame {

std::int32_t copy_without_comments(platform::IoContext& io, std::int32_t input_unit, std::int32_t copy_unit,
                                   TitleLine title, InputCopy& copy) {
  copy = InputCopy{};
  io.rewind(input_unit);
  io.rewind(copy_unit);
  std::string line;
  for (std::int32_t n = 1;; ++n) {
    const std::int32_t status = io.read_line(input_unit, line);
    if (status != platform::iostat::kOk) {
      // A line that cannot be read (for one, a record longer than the line read keeps) ends the copy as
      // the end of the file does; the readers report it where they come to it.
      if (status != platform::iostat::kEndOfFile) copy.read_status = status;
      break;
    }
    const platform::FixedText<kRecordLength> text(line);
    if ((n > 1 || title == TitleLine::MayEndCopy) && text.sub(1, 3) == "END") break;
    if (n > 1 && (text.col(1) == '*' || text.col(1) == 'C')) continue;
    if (const std::int32_t st = io.write_line(copy_unit, text.view()); st != platform::iostat::kOk) return st;
    ++copy.lines;
  }
  return io.rewind(copy_unit);
}

ValueLine read_value_line(FrameContext& fc, const InputCopy& copy, std::int32_t lines_read, std::int32_t& N,
                          std::int32_t location, std::int32_t input_unit, std::int32_t message_unit,
                          std::span<char> line, std::span<double> values, std::int32_t& physical) {
  physical = 0;
  if (copy.cut_at(lines_read)) return ValueLine::CutCopy;
  std::fill(values.begin(), values.end(), 0.0);
  std::int32_t error = 0;
  LINERD(fc, N, location, input_unit, message_unit, physical, line, values, error);
  if (error == 0) return ValueLine::Read;
  // A value line continued into the place of the unreadable input line has met that line, not an error
  // of its own.
  return copy.cut_at(lines_read + physical) ? ValueLine::CutCopy : ValueLine::LinerdError;
}

}  // namespace frame
