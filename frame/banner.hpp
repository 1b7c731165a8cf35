// Run banner, header lines and dates.
// LSTBAN writes the run banner (family word, program name, title, identification block, notes, maker
// line, local addresses) to a unit; HDRTXT fills the four identification lines of a result file; the date
// routines give today's date and time (local time of the run's system) and convert between the date forms
// CCYYMMDD and DD-MMM-CCYY.
// Failure: texts too short for a result are left untouched (DATCNV) or blank (HDRTXT); DATUTL gives -1 for
// a bad date or operation. Write statuses of the banner are not looked at.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

void LSTBAN(FrameContext& fc, std::int32_t unit, std::string_view name, std::string_view title,
            std::string_view version, std::string_view update, std::string_view notes, std::string_view release,
            std::string_view banner_word);

// Fills lines when nlines >= 4 and lines.size() >= 4; otherwise only blanks them. nlines stays as given.
void HDRTXT(FrameContext& fc, std::string_view name, std::string_view version, std::string_view update,
            std::int32_t& nlines, std::span<platform::FixedText<72>> lines);

// Draws text in big letters of the fill character (its first character) into the 7 lines; width gives the
// columns used.
void BIGLET(std::string_view text, std::string_view fill, const std::array<std::span<char>, 7>& lines,
            std::int32_t& width);

void GETDAT(FrameContext& fc, std::span<char> text);  // CCYYMMDD
void GETTIM(FrameContext& fc, std::span<char> text);  // hh:mm:ss
void DATTXT(FrameContext& fc, std::span<char> text);  // DD-MMM-CCYY

void DATCNV(std::string_view date_in, std::span<char> date_out);

// Operations "FORMAT", "LONG", "SHORT", "DIF", "JULIAN"; `second` is read by "DIF" and written by "LONG"
// and "SHORT".
void DATUTL(std::string_view operation, std::string_view first, std::span<char> second, std::int32_t& result);

}  // namespace frame
