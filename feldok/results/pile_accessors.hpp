// The pile-model accessors of a T-file selected as the input results file: GETCPL lists the pile concepts
// and the node each pile is connected to, GETCEN the elements of a concept and the chain of their nodes,
// GETRIX (also called JXTGIF) finds a record by the values after its first, GETCONAT a concept's
// attributes by key, JXTGF1 one field of an element's GELREF1 record.
// They read through GRES73, GNRC73, GREM73, GETCAT and ELNODE; JXTGF1 keeps its last element record in
// rc.accessors. Every count and index taken from a record is checked against the values the record has
// before it is used, and every list is filled only up to the room the caller gives.
// Failure: they never stop the run. GETCPL, GETCEN and GETCONAT report through the message module at
// level 1, set IERR -1 and clear their counts; GETRIX passes the reader's status on (7306 when no record
// matches); JXTGF1 reports at level 5 and sets IERR -1 .. -6 (1 for a list cut to MXVAL), NVAL 0 on error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace feldok {

struct ResultsContext;

// MAXCONC is the room of ICONCL and INODEL: a pile concept more is an error.
void GETCPL(ResultsContext& rc, std::int32_t MAXCONC, float& FTOL, std::span<std::int32_t> ICONCL,
            std::span<std::int32_t> INODEL, std::int32_t& NCONC, std::int32_t& IERR);
void GETCEN(ResultsContext& rc, std::int32_t ICONC, std::int32_t MAXEL, std::int32_t MAXNOD, std::span<std::int32_t> IELEM,
            std::int32_t& NEL, std::span<std::int32_t> INODE, std::int32_t& NNODE, std::int32_t& IERR);
void GETRIX(ResultsContext& rc, std::string_view NAME, std::int32_t& NDATA, std::span<const std::int32_t> IVAL,
            std::int32_t N, std::span<float> RDATA, std::int32_t NMAX, std::int32_t& IRIX, std::int32_t& ISTAT);
// The analysis program's name for GETRIX.
inline void JXTGIF(ResultsContext& rc, std::string_view NAME, std::int32_t& NDATA, std::span<const std::int32_t> IVAL,
                   std::int32_t N, std::span<float> RDATA, std::int32_t NMAX, std::int32_t& IRIX, std::int32_t& ISTAT) {
  GETRIX(rc, NAME, NDATA, IVAL, N, RDATA, NMAX, IRIX, ISTAT);
}
void GETCONAT(ResultsContext& rc, std::int32_t ICONC, std::span<const platform::FixedText<8>> KEYS,
              std::span<std::int32_t> IFOUND, std::span<float> VALUE, std::int32_t N, std::int32_t& IERR);
void JXTGF1(ResultsContext& rc, std::string_view OPTION, std::int32_t IELNO, std::int32_t MXVAL, std::int32_t& NVAL,
            std::span<std::int32_t> IVAL, std::int32_t& IERR);

}  // namespace feldok
