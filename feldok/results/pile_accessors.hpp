// The pile-model accessors of a T-file: GETCPL lists the pile concepts and the node each pile is fixed to,
// GETCEN the elements of a concept and the chain of their nodes, GETRIX finds a record by the values after
// its first, GETCONAT a concept's attributes by key, JXTGF1 one field of an element's GELREF1 record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace feldok {

struct ResultsContext;

void GETCPL(ResultsContext& rc, std::int32_t MAXCONC, float& FTOL, std::span<std::int32_t> ICONCL,
            std::span<std::int32_t> INODEL, std::int32_t& NCONC, std::int32_t& IERR);
void GETCEN(ResultsContext& rc, std::int32_t ICONC, std::int32_t MAXEL, std::int32_t MAXNOD, std::span<std::int32_t> IELEM,
            std::int32_t& NEL, std::span<std::int32_t> INODE, std::int32_t& NNODE, std::int32_t& IERR);
void GETRIX(ResultsContext& rc, std::string_view NAME, std::int32_t& NDATA, std::span<const std::int32_t> IVAL,
            std::int32_t N, std::span<float> RDATA, std::int32_t NMAX, std::int32_t& IRIX, std::int32_t& ISTAT);
void GETCONAT(ResultsContext& rc, std::int32_t ICONC, std::span<const platform::FixedText<8>> KEYS,
              std::span<std::int32_t> IFOUND, std::span<float> VALUE, std::int32_t N, std::int32_t& IERR);
void JXTGF1(ResultsContext& rc, std::string_view OPTION, std::int32_t IELNO, std::int32_t MXVAL, std::int32_t& NVAL,
            std::span<std::int32_t> IVAL, std::int32_t& IERR);

}  // namespace feldok
