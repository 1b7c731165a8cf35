// Load-vector input and writer of the pile-model generator.
// LOADS reads the LOAD VECTOR SECTION from the comment-free copy of the input, where the input reader
// stopped, and writes LOAD.09 on unit NFLOAD: per vector v a label record (80 characters), a count record
// NLP (int32) and NLP pile load records (int32 pile number, six float64: forces x vector factor x force
// factor, moments also x length factor).
// Failure: a refused line or value writes its message and the report of the last five lines (IERR = 1);
//   a failed write writes its own message (IERR = 1); records written before stay in the file.
#pragma once

#include "wodrix/pilctl.hpp"

namespace wodrix {

void LOADS(WodrixContext& wc);

}  // namespace wodrix
