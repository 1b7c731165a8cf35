// Opening MD-files by keyword and their file control information (the packets from unit 1), packed texts,
// and the per-file codes.
// Control information: a chain of packets from unit 1, each its 8-character name as packed text, its count
// N and N - 1 further units. MAOP02 writes "FELDOK", "FILENAME" and "IEND" for a NEW file and a first
// packet named by the status and "IEND" for SCRATCH, UNKNOWN and EMPTY files; it reads the chain of OLD,
// EXTEND and READ files (the length and per-file code from "FELDOK", the extension file from "EXTEND",
// "RESULTS", "IEXT") and of RESTART files. Every walk ends at an unknown name, a count below 1, a packet
// beyond the first block or an "IEXT" packet that leads back to one already visited.
// A file opened with IUNIT > 0 gets its allocation account through ALMD03 (once the accounts exist): NEW,
// SCRATCH, UNKNOWN and EMPTY write its "ALLOCATE" packet before "IEND"; the walks of OLD, EXTEND, READ
// and RESTART files hand the "ALLOCATE" packet they meet to it (the restart walk ends there).
// Keywords: NEW, OLD, ANY, UNKNOWN, EMPTY, RESTART, EXTEND, SCRATCH, READ; EMPTY opens as UNKNOWN. READ, and
// a ".JXD" file found written in the other byte order, open read-only (KMAX < 0).
// Failure (IERR, with the error-return lines of MAOP02): -202 file number, -203 a sequential unit, -204 a
// "FELDOK" packet this library cannot read (STATUS "ERROR"; the file stays open, read-only), -205 the
// backup of an existing file before NEW, -206 NWS = 0, -208 the file or its extension is open (KMAX not
// 0), -7 an extension packet without a reserved extension entry or naming a file that is no MD-file
// (whose first packet carries no length; it is closed unchanged); the negative status of a failed opening
// with the NOT OPENED block and its reason line, STATUS "ERROR" and packet words 13 to 19 cleared.
// A recorded length beyond the end of the file (rounded up to a block) is warned about through the
// message module (severity 2), and the file opens; reads of the words it lacks fail (-6, md_transfer.hpp).
// Opened OLD, a file whose first packet has none of the packet names (but a file that the file layer's
// byte-order test found swapped), or whose "FELDOK" packet records a length below 0 or above the file's
// maximum length, is refused: -204 with the error-return lines and a line naming the file, STATUS
// "ERROR", the file closed unchanged and its packet words 13 to 19 cleared. Where that first packet is
// "FELDOK" once each 8-byte word is turned round (a file written on a machine of the other byte order,
// which holds its words in that machine's order), the line says that the file is of the other byte
// order and crosses as .JXT or .JXB. Files opened READ, EXTEND or RESTART, and files created UNKNOWN,
// SCRATCH or EMPTY and opened OLD later (their first packet is named by that status), open as before.
// Nothing is done when IERR < 0 on entry.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Opens MD-file IFILE (modulo 2**30) on unit |IUNIT| with the blank-padded NAME (at most 260 characters; may receive an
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
// Only a file open for writing (KMAX > 0) with control information (block-size code not negative) and a
// written length of at least 6 words gets it, and only into a first packet named "FELDOK", "SCRATCH",
// "UNKNOWN" or "EMPTY" (any other file keeps its first words as they are). Nothing when IERR < 0; a
// packet that cannot be read leaves IERR as it was.
void write_control_information(FileSystemContext& fs, std::int64_t u);
// The same for the final close (MACL02 with file 0): the walk from unit 1 writes the length into every
// "FELDOK" and "SCRATCH" packet (and a first packet of the names above), passes over "FILENAME" and
// "UNKNOWN" and ends at any other name.
void write_control_information_walk(FileSystemContext& fs, std::int64_t u);
// Both write, once the allocation accounts exist, the account of a file whose account status is 2 (kept in
// its "ALLOCATE" packet) back at the unit pointer ISAV held in the account: the walk when it meets the
// "ALLOCATE" packet (which ends it), the other after the length. The account of a file opened READ
// (status 3) is never written back: such a file stays byte-identical. A file of one unit per word gets
// its pointers back as unit pointers and 4-byte values, as the account was read from it.

// SCRP02: the file control information of the MD-files of the library start (called by OPEN00 only).
// Every MD-file open with control information (maximum length not 0, block-size code not negative) gets
// from unit 1 a "SCRATCH" packet (N = 6: the written length, the per-file code, NSPI, 0, 0), an
// "ALLOCATE" packet with the ten words of its account when the accounts exist and its account status is
// positive, and an "IEND" packet. Arguments as MDOP00's (NWR the buffer size, MMDFU and LMAX NMDF
// entries); the files are found by their IO packets. Nothing when IERR < 0; a failed write leaves the
// transfer routine's IERR and report and ends the routine.
void SCRP02(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX);

}  // namespace feldok
