// Comment-free copy of an input file.
// copy_without_comments copies an input file, line by line, to the scratch unit the readers then read: the
// comment lines (a "*" or "C" in column 1) are left out, and the copy stops at the end marker "END" in
// columns 1-3, at the end of the input, or at a read of the input that fails. The title line (line 1) is
// always copied; whether it can be the end marker depends on the program (TitleLine). Each line is kept as
// its first 80 columns, blank-padded.
// InputCopy keeps how the copy ended: the lines it holds and the status of the failed read that cut it (0
// when the input ended or its "END" line was met). A reader that comes to the end of a copy cut short
// reports that read failure at the location it has reached, not an end of file, so a failed read is kept
// with the copy and reported where the reader reaches the missing line.
// read_value_line is the readers' one way through LINERD on such a copy: it tells a line that the input
// could not give (the copy was cut there) from an error LINERD found in a line.
// Failure: copy_without_comments checks every line of the copy as it is written, and the rewind that
// completes it, and returns the status of the first that failed (0 when the copy is whole). Such a copy lacks
// lines of an intact input: the caller reports it as the write failure it is, in its own words, and reads
// nothing from it.
#pragma once

#include <cstdint>
#include <span>

namespace platform {
class IoContext;
}

namespace frame {

struct FrameContext;

struct InputCopy {
  std::int32_t lines = 0;        // lines the copy holds
  std::int32_t read_status = 0;  // status of the read of the input that cut the copy, 0 when none did

  // True when lines_read lines of the copy have been read and the copy was cut there by a failed read.
  bool cut_at(std::int32_t lines_read) const { return read_status != 0 && lines_read >= lines; }
};

// Whether an "END" in columns 1-3 of the title line ends the copy (the generators) or the title line is
// always copied whatever it holds (the analysis).
enum class TitleLine { MayEndCopy, AlwaysCopied };

// Copies input_unit to copy_unit from the start of both; copy is reset first. Returns 0 or the status of the
// failed write (or rewind) of the copy.
std::int32_t copy_without_comments(platform::IoContext& io, std::int32_t input_unit, std::int32_t copy_unit,
                                   TitleLine title, InputCopy& copy);

enum class ValueLine { Read, CutCopy, LinerdError };

// One value line of N numbers through LINERD from the copy on input_unit, after lines_read lines of it were
// read. CutCopy: the line (or a continuation line LINERD went on to) lies where the copy was cut by a failed
// read of the input; nothing is reported. LinerdError: LINERD has reported an error in the line. `physical`
// comes back as the physical lines LINERD read (0 when the copy was cut before the line); the values are
// zeroed before the read.
ValueLine read_value_line(FrameContext& fc, const InputCopy& copy, std::int32_t lines_read, std::int32_t& N,
                          std::int32_t location, std::int32_t input_unit, std::int32_t message_unit,
                          std::span<char> line, std::span<double> values, std::int32_t& physical);

}  // namespace frame
