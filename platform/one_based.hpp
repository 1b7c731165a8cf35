// The one 1-based table of the package: any rank, the first index varying fastest (column-major), with
// its sizes fixed at compile time (OneBased<T, D1, D2, ...>) or set when the table is made
// (OneBasedDynamic<T, Rank>, for tables whose sizes come from the run). Both have the same accessors.
// Invariants:
// - every element is reached through `operator()(i, j, ...)`, `column(j, ...)` or `storage()`; each index
//   is checked against its extent in every build (one unsigned compare per index), so nothing is ever
//   read or written beside a table;
// - element (i1, i2, ..., iR) lies at storage offset (i1-1) + D1*((i2-1) + D2*((i3-1) + ...));
// - a fresh table holds T{} everywhere; reset() gives T{} everywhere again;
// - a table of arithmetic elements (or of records declared zero_bytes_are_value) of kMappedBytes or more
//   lives in pages of its own, taken zero from the system: nothing is written to them at start, a page is
//   touched only when the run uses it, and reset() hands the pages the run touched back, so that they
//   read zero again. A block the run is about to write (prepare, fill) that covers a large share of a
//   2 MiB unit of the table takes that unit as one large page where the system has them (one fault
//   instead of hundreds); small blocks take small pages only;
// - such a table made in a TablePages of the run (there from kSharedMappedBytes on) lies in whole small
//   pages of its own, back to back with the tables made there before it, so that tables a run fills whole
//   share large pages instead of each zeroing a unit of its own; its writes, prepare and reset reach none
//   of its neighbours' pages.
// Also public, for a module that keeps storage of its own laid out as a table's (the frame's file area, the
// blocks of a pile record): the index check (table_offset, index_outside), the trait zero_bytes_are_value
// and the zero-page calls the tables' own pages are made with.
// Failure:
// - an index outside a table writes " **** INTERNAL ERROR : INDEX (3,51) OUTSIDE TABLE CRVTAB(23,50)" on
//   standard error and ends the run (platform::ProgramEnd with kInternalErrorCode); `column` shows the
//   first index as ':';
// - a run-sized table given a negative extent writes " **** INTERNAL ERROR : TABLE PILREC(3,-1) CANNOT BE
//   MADE" and ends the run likewise;
// - a table that cannot be had from the system throws std::bad_alloc.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class TablePages;

// The code a run ends with after an index outside a table.
inline constexpr std::int32_t kInternalErrorCode = 1;

// ---- the check of every table, for storage laid out as a table's --------------------------------------
// A module that keeps a 1-based table in storage of its own (the frame's file area, the blocks of a pile
// record, a memo of curves) checks its indexes as the tables here do: table_offset (below) for an
// element's offset, index_outside for a check of its own. Both end the run with the same message.

// The message for an index outside a table, then the end of the run. `whole_first`: the first index is a
// whole column (shown as ':').
[[noreturn, gnu::cold, gnu::noinline]] void index_outside(const char* name, std::span<const std::int64_t> index,
                                                          std::span<const std::int32_t> extents,
                                                          bool whole_first = false);

// Whether the value T{} of an element type is all zero bytes, so that a table of it may live in zero pages
// taken from the system: true for integers, bool and IEEE reals. A plain record of such members (no
// pointers, no constructor of its own) may say so by a specialisation beside its definition.
template <class T>
inline constexpr bool zero_bytes_are_value = std::is_arithmetic_v<T>;

// ---- zero pages ----------------------------------------------------------------------------------------
// The tables' own pages, also taken by the frame's file area, which keeps its words in them as a table does.

// Tables of arithmetic elements of this many bytes or more live in pages of their own; made in a run's
// TablePages, from kSharedMappedBytes on: there they cost no address-space call of their own, and a table
// the run fills whole takes its pages in one call rather than one fault per page.
inline constexpr std::size_t kMappedBytes = 64 * 1024;
inline constexpr std::size_t kSharedMappedBytes = 16 * 1024;
// Such a table's region is whole units of this size (the large page of the system); a block taken ahead
// of its writes that covers kLargeWorth bytes or more of a unit takes that unit as one large page. A large
// page is zeroed whole, and where fresh memory is slow to come by that costs about as much as the faults
// of a few hundred small pages: a unit the block covers for less than a quarter keeps small pages.
inline constexpr std::size_t kLargeUnit = 2 * 1024 * 1024;
inline constexpr std::size_t kLargeWorth = kLargeUnit / 4;

// Zero pages of their own for `bytes` bytes (whole large units, region_bytes(bytes) in all; std::bad_alloc
// when the system has none) and their release.
void* map_zero_pages(std::size_t bytes);
std::size_t region_bytes(std::size_t bytes);
void unmap_pages(void* pages, std::size_t bytes) noexcept;
// The release of a region of `region` bytes, and its pages read as zero again (only the pages that were
// touched cost anything; its first `bytes` are cleared instead should the system refuse).
void unmap_region(void* pages, std::size_t region) noexcept;
void zero_region(void* pages, std::size_t region, std::size_t bytes) noexcept;
// The pages holding bytes [from, to) of a region of zero pages taken from the system in one call, rather
// than one at a time as they are first written (they still read zero).
void populate_pages(void* pages, std::size_t from, std::size_t to) noexcept;
// Bytes [from, to) of a region of zero pages read zero again: the large units wholly inside the range are
// given back to the system (a unit never used costs nothing, and each comes back zero at its next use), the
// bytes outside them are cleared. Only whole units are given back, so that a unit in use as one large page
// stays one (giving back part of it would split it into small pages). Should the system refuse, the bytes
// are cleared.
void clear_pages(void* pages, std::size_t from, std::size_t to) noexcept;
// Sets `bytes` bytes at p to zero, writing only the pieces that are not zero already: reading costs less
// than writing, and memory that is mostly zero already (a fresh area, a pool whose buffers were never
// used) is left as it is.
void clear_nonzero(void* p, std::size_t bytes) noexcept;
// The same for a region that uses small pages only (none of it marked for large pages): the whole small
// pages inside the range are given back, the bytes outside them are cleared.
void clear_small_pages(void* pages, std::size_t from, std::size_t to) noexcept;
// Every unit of a region of `bytes` bytes of zero pages marked for large pages, before any is used: for a
// region the run uses whole, so that even its first unit is not taken small page by small page.
void advise_large_pages(void* pages, std::size_t bytes) noexcept;

namespace one_based_detail {

// The message for a run-sized table given a negative extent, then the end of the run.
[[noreturn, gnu::cold, gnu::noinline]] void extent_refused(const char* name, std::span<const std::int64_t> extents);

// The storage of a table: n elements, each T{} at first.
template <class T>
class Elements {
 public:
  Elements() = default;
  explicit Elements(std::size_t n) : n_(n) { allocate(nullptr); }
  // Where the storage is pages of its own, they are taken in `shared`.
  Elements(std::size_t n, TablePages& shared) : n_(n) { allocate(&shared); }
  // A copy has pages of its own, wherever the original lies.
  Elements(const Elements& other) : n_(other.n_) {
    allocate(nullptr);
    std::copy(other.p_, other.p_ + n_, p_);
  }
  Elements(Elements&& other) noexcept
      : p_(std::exchange(other.p_, nullptr)), n_(std::exchange(other.n_, 0)),
        region_(std::exchange(other.region_, 0)) {}
  Elements& operator=(const Elements& other) {
    if (this != &other) {
      Elements copy(other);
      swap(copy);
    }
    return *this;
  }
  Elements& operator=(Elements&& other) noexcept {
    Elements moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Elements() { release(); }

  T* data() const { return p_; }
  std::size_t size() const { return n_; }
  void reset() {
    if (mapped()) {
      zero_region(p_, region_, n_ * sizeof(T));
    } else {
      std::fill(p_, p_ + n_, T{});
    }
  }
  // The elements at offsets [from, to) are about to be written: where the storage is pages of its own,
  // their pages are taken now in one call. The values do not change.
  void prepare(std::size_t from, std::size_t to) {
    if (mapped() && to > from) populate_pages(p_, from * sizeof(T), std::min(to, n_) * sizeof(T));
  }
  void swap(Elements& other) noexcept {
    std::swap(p_, other.p_);
    std::swap(n_, other.n_);
    std::swap(region_, other.region_);
  }

 private:
  // A table of `bytes` of elements whose value T{} is zero bytes takes pages of its own (and keeps them:
  // mapped() is whether it has them).
  static bool maps(std::size_t bytes, bool shared) {
    static_assert(!zero_bytes_are_value<T> ||
                      (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>),
                  "an element kept in zero pages is copied and dropped as bytes");
    return zero_bytes_are_value<T> && bytes >= (shared ? kSharedMappedBytes : kMappedBytes);
  }
  bool mapped() const { return region_ != 0; }
  void allocate(TablePages* shared);
  void release() noexcept {
    if (p_ == nullptr) return;
    if (mapped()) {
      unmap_region(p_, region_);
    } else {
      delete[] p_;
    }
    p_ = nullptr;
  }

  T* p_ = nullptr;
  std::size_t n_ = 0;
  std::size_t region_ = 0;  // bytes of the table's own pages, where it has them
};

}  // namespace one_based_detail

// The pages of the large tables of one run (a context holds it beside its tables, made before them). A
// table of pages of its own made here takes the next whole small pages after the table made before it;
// one that fits in a large unit never crosses into the next unit, a larger one starts a unit of its own.
// A region is 2 MiB-aligned reserved address space, costing nothing until a table touches it. Each table
// owns its pages (they go when it goes); the pages no table took go with this object.
class TablePages {
 public:
  TablePages() = default;
  TablePages(const TablePages&) = delete;
  TablePages& operator=(const TablePages&) = delete;
  ~TablePages();

  // Zero pages for `bytes` bytes, `region` bytes in all (std::bad_alloc when the system has none).
  void* take(std::size_t bytes, std::size_t& region);

 private:
  char* next_ = nullptr;  // the first page no table has taken yet, in the current reserve
  char* end_ = nullptr;   // the end of the current reserve
  std::vector<std::pair<char*, std::size_t>> untaken_;  // pages skipped over, handed back at the end
};

namespace one_based_detail {

template <class T>
void Elements<T>::allocate(TablePages* shared) {
  if (n_ == 0) return;
  if (n_ > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
  if (maps(n_ * sizeof(T), shared != nullptr)) {
    if (shared != nullptr) {
      p_ = static_cast<T*>(shared->take(n_ * sizeof(T), region_));
    } else {
      p_ = static_cast<T*>(map_zero_pages(n_ * sizeof(T)));
      region_ = region_bytes(n_ * sizeof(T));
    }
  } else {
    p_ = new T[n_]();
  }
}

// An index as its 0-based position: 0 and negative indexes wrap to values beyond every extent.
template <std::integral I>
[[gnu::always_inline]] constexpr std::uint64_t zero_based(I i) {
  return static_cast<std::uint64_t>(i) - 1u;
}

// The storage offset of (idx...) checked from dimension `First` on; dimensions before `First` are at 0.
// Straight-line code: one unsigned compare per index, the report out of line.
template <std::size_t First, std::size_t R, std::integral... I>
[[gnu::always_inline]] inline std::size_t checked_offset(const char* name, const std::array<std::int32_t, R>& extents, I... idx) {
  static_assert(First + sizeof...(I) == R, "one index per dimension");
  std::size_t stride = 1;
  for (std::size_t d = 0; d < First; ++d) stride *= static_cast<std::size_t>(extents[d]);
  std::size_t off = 0;
  bool outside = false;
  std::size_t d = First;
  const auto step = [&](std::uint64_t at) __attribute__((always_inline)) {
    const auto extent = static_cast<std::uint64_t>(extents[d++]);
    outside |= at >= extent;
    off += static_cast<std::size_t>(at) * stride;
    stride *= static_cast<std::size_t>(extent);
  };
  (step(zero_based(idx)), ...);
  (void)step;  // a column of a rank-1 table has no index to check
  if (outside) [[unlikely]] {
    std::array<std::int64_t, R> shown{};
    const std::array<std::int64_t, sizeof...(I)> given{static_cast<std::int64_t>(idx)...};
    std::copy(given.begin(), given.end(), shown.begin() + First);
    index_outside(name, shown, extents, First == 1);
  }
  return off;
}

}  // namespace one_based_detail

// The storage offset of element (idx...) of a table of `extents` (first index fastest, as the tables here
// lay theirs out), each index checked as a table checks it.
template <std::size_t R, std::integral... I>
[[gnu::always_inline]] inline std::size_t table_offset(const char* name, const std::array<std::int32_t, R>& extents,
                                                       I... idx) {
  return one_based_detail::checked_offset<0>(name, extents, idx...);
}

// A 1-based table with its extents fixed at compile time.
template <class T, std::int32_t... Dims>
class OneBased {
  static_assert(sizeof...(Dims) >= 1, "a table has at least one dimension");
  static_assert(((Dims > 0) && ...), "every extent is positive");

 public:
  static constexpr std::size_t kRank = sizeof...(Dims);
  static constexpr std::size_t kSize = (static_cast<std::size_t>(Dims) * ...);
  static constexpr std::array<std::int32_t, kRank> kExtents{Dims...};
  static constexpr std::size_t kFirst = static_cast<std::size_t>(kExtents[0]);

  // `name` is the table's name in the internal-error message.
  template <std::size_t N>
  explicit OneBased(const char (&name)[N]) : name_(name), v_(kSize) {}
  // The same, its pages (where it has pages of its own) taken in the run's shared pages.
  template <std::size_t N>
  OneBased(const char (&name)[N], TablePages& shared) : name_(name), v_(kSize, shared) {}
  OneBased(const OneBased&) = default;
  OneBased(OneBased&&) noexcept = default;
  // Assignment takes the other table's elements; the table keeps its own name.
  OneBased& operator=(const OneBased& other) {
    v_ = other.v_;
    return *this;
  }
  OneBased& operator=(OneBased&& other) noexcept {
    v_ = std::move(other.v_);
    return *this;
  }

  template <std::integral... I>
  [[gnu::always_inline]] T& operator()(I... idx) {
    return v_.data()[one_based_detail::checked_offset<0>(name_, kExtents, idx...)];
  }
  template <std::integral... I>
  [[gnu::always_inline]] const T& operator()(I... idx) const {
    return v_.data()[one_based_detail::checked_offset<0>(name_, kExtents, idx...)];
  }
  // The elements (1..D1, j, ...) in order, for a loop that runs over the first index; the trailing
  // indexes are checked once here.
  template <std::integral... I>
  [[gnu::always_inline]] std::span<T, kFirst> column(I... idx) {
    return std::span<T, kFirst>(v_.data() + one_based_detail::checked_offset<1>(name_, kExtents, idx...), kFirst);
  }
  template <std::integral... I>
  [[gnu::always_inline]] std::span<const T, kFirst> column(I... idx) const {
    return std::span<const T, kFirst>(v_.data() + one_based_detail::checked_offset<1>(name_, kExtents, idx...),
                                      kFirst);
  }

  // Every element x; the table's own pages, all written here, are taken in one call.
  void fill(const T& x) {
    v_.prepare(0, kSize);
    std::fill(v_.data(), v_.data() + kSize, x);
  }
  // Every element T{} again, touching only what the run used where the table has pages of its own.
  void reset() { v_.reset(); }
  // The run is about to write the block (1..last1, 1..last2, ...) (each clipped to its extent): where the
  // table has pages of its own, the pages of that block are taken from the system in a few calls instead
  // of one at a time at their first write. Pages outside the block stay untouched; no value changes.
  template <std::integral... I>
    requires(sizeof...(I) == kRank)
  void prepare(I... last) {
    const std::array<std::int64_t, kRank> upto{static_cast<std::int64_t>(last)...};
    std::array<std::size_t, kRank> n{};
    for (std::size_t d = 0; d < kRank; ++d) {
      n[d] = static_cast<std::size_t>(std::clamp<std::int64_t>(upto[d], 0, kExtents[d]));
      if (n[d] == 0) return;
    }
    // Each run of the first index is contiguous; runs closer together than a page are taken as one range.
    constexpr std::size_t kGap = 4096 / sizeof(T) + 1;
    std::array<std::size_t, kRank> at{};
    std::size_t from = 0;
    std::size_t to = 0;
    for (;;) {
      std::size_t off = 0;
      std::size_t stride = 1;
      for (std::size_t d = 0; d < kRank; ++d) {
        off += at[d] * stride;
        stride *= static_cast<std::size_t>(kExtents[d]);
      }
      if (to != 0 && off > to + kGap) {
        v_.prepare(from, to);
        from = off;
      } else if (to == 0) {
        from = off;
      }
      to = off + n[0];
      std::size_t d = 1;
      for (; d < kRank; ++d) {
        if (++at[d] < n[d]) break;
        at[d] = 0;
      }
      if (d == kRank) break;
    }
    v_.prepare(from, to);
  }
  static constexpr std::int32_t extent(std::size_t d) { return kExtents[d]; }
  static constexpr std::size_t size() { return kSize; }
  std::string_view name() const { return name_; }
  // The whole storage in memory order (first index fastest), for block copies and record writers.
  std::span<T> storage() { return {v_.data(), kSize}; }
  std::span<const T> storage() const { return {v_.data(), kSize}; }

 private:
  const char* name_;
  one_based_detail::Elements<T> v_;
};

// A 1-based table of rank `Rank` whose extents are set when it is made (a table made with its name only
// has every extent 0 and refuses every index).
template <class T, std::size_t Rank>
class OneBasedDynamic {
  static_assert(Rank >= 1, "a table has at least one dimension");

 public:
  static constexpr std::size_t kRank = Rank;

  template <std::size_t N>
  explicit OneBasedDynamic(const char (&name)[N]) : name_(name) {}
  template <std::size_t N, std::integral... E>
    requires(sizeof...(E) == Rank)
  OneBasedDynamic(const char (&name)[N], E... extents) : name_(name), extents_(checked_extents(name, extents...)) {
    std::size_t n = 1;
    for (const std::int32_t e : extents_) {
      if (e != 0 && n > static_cast<std::size_t>(-1) / static_cast<std::size_t>(e)) throw std::bad_alloc();
      n *= static_cast<std::size_t>(e);
    }
    v_ = one_based_detail::Elements<T>(n);
  }
  OneBasedDynamic(const OneBasedDynamic&) = default;
  OneBasedDynamic(OneBasedDynamic&&) noexcept = default;
  // Assignment takes the other table's extents and elements; the table keeps its own name.
  OneBasedDynamic& operator=(const OneBasedDynamic& other) {
    v_ = other.v_;
    extents_ = other.extents_;
    return *this;
  }
  OneBasedDynamic& operator=(OneBasedDynamic&& other) noexcept {
    v_ = std::move(other.v_);
    extents_ = std::exchange(other.extents_, {});
    return *this;
  }

  template <std::integral... I>
  [[gnu::always_inline]] T& operator()(I... idx) {
    return v_.data()[one_based_detail::checked_offset<0>(name_, extents_, idx...)];
  }
  template <std::integral... I>
  [[gnu::always_inline]] const T& operator()(I... idx) const {
    return v_.data()[one_based_detail::checked_offset<0>(name_, extents_, idx...)];
  }
  template <std::integral... I>
  [[gnu::always_inline]] std::span<T> column(I... idx) {
    return {v_.data() + one_based_detail::checked_offset<1>(name_, extents_, idx...),
            static_cast<std::size_t>(extents_[0])};
  }
  template <std::integral... I>
  [[gnu::always_inline]] std::span<const T> column(I... idx) const {
    return {v_.data() + one_based_detail::checked_offset<1>(name_, extents_, idx...),
            static_cast<std::size_t>(extents_[0])};
  }

  void fill(const T& x) {
    v_.prepare(0, v_.size());
    std::fill(v_.data(), v_.data() + v_.size(), x);
  }
  void reset() { v_.reset(); }
  std::int32_t extent(std::size_t d) const { return extents_[d]; }
  std::size_t size() const { return v_.size(); }
  std::string_view name() const { return name_; }
  std::span<T> storage() { return {v_.data(), v_.size()}; }
  std::span<const T> storage() const { return {v_.data(), v_.size()}; }

 private:
  template <std::integral... E>
  static std::array<std::int32_t, Rank> checked_extents(const char* name, E... extents) {
    const std::array<std::int64_t, Rank> given{static_cast<std::int64_t>(extents)...};
    std::array<std::int32_t, Rank> out{};
    for (std::size_t d = 0; d < Rank; ++d) {
      if (given[d] < 0 || given[d] > INT32_MAX) one_based_detail::extent_refused(name, given);
      out[d] = static_cast<std::int32_t>(given[d]);
    }
    return out;
  }

  const char* name_;
  std::array<std::int32_t, Rank> extents_{};
  one_based_detail::Elements<T> v_;
};

}  // namespace platform
