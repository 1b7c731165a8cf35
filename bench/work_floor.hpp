// The floor of an analysis' work, measured beside it without any of the program's own code: the bytes
// its files must take in and give back at the rate of large system calls on the same directory, and the
// arithmetic of its interface equations at the rate of the BLAS.
//
// Byte rates: a probe file of kProbeBytes in the benchmark's work directory written by pwrite calls of
// kCallBytes, first as a new file and then once more over itself, and read back by pread calls of the same
// size (the file is then in the page cache, as the work files of a run are); besides, memcpy of the same
// number of bytes between two buffers touched before. A file a run writes once is costed at the rate of
// the new file, the files it writes over and over at the rate of the second write, and whatever it reads
// back (always bytes it wrote a moment before) at the faster of pread and memcpy.
//
// Cholesky: the factorisation A = L Lt of a symmetric positive definite matrix of the order of the
// interface equations and the two triangular solves with one right-hand side, through the BLAS alone (no
// LAPACK is linked): a blocked right-looking factorisation of kCholeskyBlock columns at a time, each
// diagonal block by plain loops, the panel below it by dtrsm and the trailing matrix by dsyrk; then dtrsv
// twice. The matrix is copied into place before the clock starts.
//
// Every measurement is a list of samples; the floor takes the median of each list.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

extern "C" {
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t side_length,
            std::size_t uplo_length, std::size_t transa_length, std::size_t diag_length);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, std::size_t uplo_length,
            std::size_t trans_length);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t uplo_length, std::size_t trans_length, std::size_t diag_length);
}

namespace workfloor {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

[[noreturn]] inline void fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "work floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// The size of a file, 0 when there is none.
inline std::uintmax_t file_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

inline constexpr std::size_t kProbeBytes = std::size_t{64} << 20;
inline constexpr std::size_t kCallBytes = std::size_t{1} << 20;
inline constexpr int kCholeskyBlock = 64;

// Bytes per second of the four transfers, one sample each.
struct ByteRates {
  double new_file = 0.0;  // pwrite of a new file
  double rewrite = 0.0;   // pwrite over the same file
  double pread = 0.0;     // pread of it from the page cache
  double copy = 0.0;      // memcpy

  double read() const { return std::max(pread, copy); }
};

class ByteProbe {
 public:
  explicit ByteProbe(std::string dir)
      : path_(std::move(dir) + "/work_floor.probe"), block_(kCallBytes, '\x5a'), from_(kProbeBytes, '\x11'),
        to_(kProbeBytes, '\x22') {}

  ByteRates measure() {
    ByteRates r;
    ::unlink(path_.c_str());
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot open", path_);
    r.new_file = kProbeBytes / timed([&] { write_all(fd); });
    r.rewrite = kProbeBytes / timed([&] { write_all(fd); });
    r.pread = kProbeBytes / timed([&] { read_all(fd); });
    ::close(fd);
    ::unlink(path_.c_str());
    r.copy = kProbeBytes / timed([&] { std::memcpy(to_.data(), from_.data(), kProbeBytes); });
    if (to_[kProbeBytes / 2] != from_[kProbeBytes / 2]) std::abort();
    return r;
  }

 private:
  template <class F>
  static double timed(F f) {
    const auto t0 = Clock::now();
    f();
    return seconds_since(t0);
  }
  void write_all(int fd) {
    for (std::size_t at = 0; at < kProbeBytes; at += kCallBytes) {
      if (::pwrite(fd, block_.data(), kCallBytes, static_cast<off_t>(at)) != static_cast<ssize_t>(kCallBytes)) {
        fail("cannot write", path_);
      }
    }
  }
  void read_all(int fd) {
    for (std::size_t at = 0; at < kProbeBytes; at += kCallBytes) {
      if (::pread(fd, block_.data(), kCallBytes, static_cast<off_t>(at)) != static_cast<ssize_t>(kCallBytes)) {
        fail("cannot read", path_);
      }
    }
  }

  std::string path_;
  std::vector<char> block_, from_, to_;
};

// A Cholesky solve of order n through the BLAS, timed.
class CholeskySolve {
 public:
  explicit CholeskySolve(int n) : n_(n), A_(static_cast<std::size_t>(n) * n), L_(A_.size()), b_(n), x_(n) {
    // A = G Gt / n + I for a random G: symmetric positive definite, well conditioned.
    std::mt19937_64 rng(600);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> G(A_.size());
    for (double& g : G) g = u(rng);
    const double scale = 1.0 / n, zero = 0.0;
    dsyrk_("L", "N", &n_, &n_, &scale, G.data(), &n_, &zero, A_.data(), &n_, 1, 1);
    for (int i = 0; i < n; ++i) A_[static_cast<std::size_t>(i) * n + i] += 1.0;
    for (double& v : b_) v = u(rng);
  }

  // The seconds of one factorisation and solve; checks the solution against A.
  double seconds() {
    L_ = A_;
    x_ = b_;
    const auto t0 = Clock::now();
    factor();
    const int one = 1;
    dtrsv_("L", "N", "N", &n_, L_.data(), &n_, x_.data(), &one, 1, 1, 1);
    dtrsv_("L", "T", "N", &n_, L_.data(), &n_, x_.data(), &one, 1, 1, 1);
    const double t = seconds_since(t0);
    check();
    return t;
  }

 private:
  double& l(int i, int j) { return L_[static_cast<std::size_t>(j) * n_ + i]; }

  // The diagonal block of order kb at (k, k) by plain loops.
  void diagonal_block(int k, int kb) {
    for (int j = k; j < k + kb; ++j) {
      double d = l(j, j);
      for (int p = k; p < j; ++p) d -= l(j, p) * l(j, p);
      if (!(d > 0.0)) {
        std::fprintf(stderr, "work floor: the Cholesky test matrix is not positive definite\n");
        std::exit(1);
      }
      l(j, j) = std::sqrt(d);
      for (int i = j + 1; i < k + kb; ++i) {
        double s = l(i, j);
        for (int p = k; p < j; ++p) s -= l(i, p) * l(j, p);
        l(i, j) = s / l(j, j);
      }
    }
  }

  void factor() {
    const double one = 1.0, minus_one = -1.0;
    for (int k = 0; k < n_; k += kCholeskyBlock) {
      const int kb = std::min(kCholeskyBlock, n_ - k);
      diagonal_block(k, kb);
      const int m = n_ - k - kb;
      if (m == 0) break;
      double* const a11 = &l(k, k);
      double* const a21 = &l(k + kb, k);
      double* const a22 = &l(k + kb, k + kb);
      dtrsm_("R", "L", "T", "N", &m, &kb, &one, a11, &n_, a21, &n_, 1, 1, 1, 1);
      dsyrk_("L", "N", &m, &kb, &minus_one, a21, &n_, &one, a22, &n_, 1, 1);
    }
  }

  // A x = b to a relative residual far below any rounding of a failed factorisation.
  void check() const {
    double worst = 0.0, scale = 0.0;
    for (int i = 0; i < n_; ++i) {
      double s = 0.0;
      for (int j = 0; j < n_; ++j) {
        const int r = std::max(i, j), c = std::min(i, j);  // the lower triangle holds A
        s += A_[static_cast<std::size_t>(c) * n_ + r] * x_[j];
      }
      worst = std::max(worst, std::abs(s - b_[i]));
      scale = std::max(scale, std::abs(b_[i]));
    }
    if (!(worst <= 1e-10 * scale)) {
      std::fprintf(stderr, "work floor: the Cholesky solve missed its right-hand side by %g\n", worst);
      std::exit(1);
    }
  }

  int n_;
  std::vector<double> A_, L_, b_, x_;
};

// The samples of the floor's measurements of one run.
struct FloorSamples {
  std::vector<double> new_file, rewrite, read, pread, cholesky;

  void add(const ByteRates& r) {
    new_file.push_back(r.new_file);
    rewrite.push_back(r.rewrite);
    read.push_back(r.read());
    pread.push_back(r.pread);
  }
  // `times` samples of each measurement, after one unmeasured one when `warm_up`.
  void measure(ByteProbe& bytes, CholeskySolve& cholesky_solve, int times, bool warm_up) {
    if (warm_up) {
      (void)bytes.measure();
      (void)cholesky_solve.seconds();
    }
    for (int k = 0; k < times; ++k) {
      add(bytes.measure());
      cholesky.push_back(cholesky_solve.seconds());
    }
  }

  double new_file_rate() const { return median_of(new_file); }
  double rewrite_rate() const { return median_of(rewrite); }
  double read_rate() const { return median_of(read); }
  double pread_rate() const { return median_of(pread); }
  double cholesky_seconds() const { return median_of(cholesky); }
};

}  // namespace workfloor
