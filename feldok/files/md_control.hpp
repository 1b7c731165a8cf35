// Opening MD-files by keyword and their file control information (the packets from unit 1), packed texts,
// and the per-file codes.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Opens MD-file IFILE on unit |IUNIT| with the blank-padded NAME (at most 260 characters; may receive an
// extension file's name) and the status keyword STATUS (returns "EMPTY", "ERROR", "RESULTS" or keeps it).
void MAOP02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& NWS, std::int64_t IUNIT,
            std::span<char> NAME, std::span<char> STATUS);
// IOP 1 packs TEXT (80 characters at most) into 32-bit units; IOP 2 unpacks IWORD into TEXT.
void TXPK02(std::span<char> TEXT, std::int64_t& NCHAR, std::span<std::int32_t> IWORD, std::int64_t& NWORD,
            std::int64_t IOP);
// Repairs a packed text read from a byte-swapped MD-file; the number of words, 0 when nothing was done.
std::int64_t TXSW02(FileSystemContext& fs, std::int64_t IFILE, std::span<std::int64_t> IWORD8);
// The per-file code of file IFILE divided by 1000 (its NSPI) and modulo 1000 (its precision code), and its
// words per sector for allocation (block-size code / precision code, at least 1; 0 when the file is not
// open). 0 when IERR < 0; a file number outside 1..NMDF gives IERR -1 and 0.
std::int64_t MDIP02(FileSystemContext& fs, std::int64_t IFILE);
std::int64_t MDPR02(FileSystemContext& fs, std::int64_t IFILE);
std::int64_t NWSI02(FileSystemContext& fs, std::int64_t IFILE);

// Writes file u's written length (and, once accounts exist, its account) into its control information,
// as MACL02 does when it closes the file; FLSH02 calls it before writing the buffers back.
void write_control_information(FileSystemContext& fs, std::int64_t u);

}  // namespace feldok
