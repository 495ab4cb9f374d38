// Virtual time: one integer clock in nanoseconds since power-on.
#pragma once

#include <cstdint>

namespace pc {

constexpr int64_t nanoseconds_per_second = 1'000'000'000;

// floor(a * b / c) for non-negative a, b and positive c, exact for any
// product that fits 128 bits (the quotient must fit 64).
constexpr uint64_t mul_div_floor(uint64_t a, uint64_t b, uint64_t c) {
  // The product fits 64 bits: one division. (Asked of the multiplication
  // itself, not by dividing the largest value by b, which costs another.)
  if (uint64_t product = 0; !__builtin_mul_overflow(a, b, &product)) return product / c;
  // The 128-bit product as two 64-bit halves, from 32-bit partial products.
  const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t middle_1 = a_high * b_low;
  const uint64_t middle_2 = a_low * b_high;
  const uint64_t middle = (low_low >> 32) + (middle_1 & 0xFFFFFFFFu) + (middle_2 & 0xFFFFFFFFu);
  uint64_t high = a_high * b_high + (middle_1 >> 32) + (middle_2 >> 32) + (middle >> 32);
  uint64_t low = (middle << 32) | (low_low & 0xFFFFFFFFu);
  // Long division, one bit at a time.
  uint64_t quotient = 0;
  uint64_t remainder = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const bool carry = remainder >> 63;
    remainder = (remainder << 1) | (bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= c) {
      remainder -= c;
      quotient |= 1;
    }
  }
  return quotient;
}

// Time of the n-th event of a periodic source whose period is
// numerator / denominator seconds, in whole nanoseconds (rounded down).
// Computed from n directly, so no rounding accumulates over a run.
constexpr int64_t periodic_event_ns(int64_t n, int64_t period_numerator,
                                    int64_t period_denominator) {
  return static_cast<int64_t>(mul_div_floor(
      static_cast<uint64_t>(n), static_cast<uint64_t>(period_numerator) * nanoseconds_per_second,
      static_cast<uint64_t>(period_denominator)));
}

// The number of whole periods that have ended by time t (the inverse of the above).
constexpr int64_t periods_elapsed(int64_t t_ns, int64_t period_numerator,
                                  int64_t period_denominator) {
  return static_cast<int64_t>(
      mul_div_floor(static_cast<uint64_t>(t_ns), static_cast<uint64_t>(period_denominator),
                    static_cast<uint64_t>(period_numerator) * nanoseconds_per_second));
}

// How many events n >= 1 of that source have happened by time t: those with
// periodic_event_ns(n) <= t.
constexpr int64_t events_by(int64_t t_ns, int64_t period_numerator, int64_t period_denominator) {
  // periodic_event_ns(n) <= t  <=>  n * numerator * 1e9 < (t + 1) * denominator
  const auto scale = static_cast<uint64_t>(period_numerator) * nanoseconds_per_second;
  const auto next = static_cast<uint64_t>(t_ns) + 1;
  const auto denominator = static_cast<uint64_t>(period_denominator);
  const uint64_t whole = mul_div_floor(next, denominator, scale);
  const bool exact = (next % scale) * denominator % scale == 0;
  return static_cast<int64_t>(exact ? whole - 1 : whole);
}

static_assert(events_by(periodic_event_ns(7, 20, 617400), 20, 617400) == 7);
static_assert(events_by(periodic_event_ns(7, 20, 617400) - 1, 20, 617400) == 6);
static_assert(events_by(999'999'999, 1, 1) == 0 && events_by(1'000'000'000, 1, 1) == 1);
static_assert(periodic_event_ns(3, 1, 3) == 1'000'000'000);
static_assert(periods_elapsed(999'999'999, 1, 1) == 0 && periods_elapsed(1'000'000'000, 1, 1) == 1);

// The events of such a source one after another, each at the time
// periodic_event_ns gives it (from an origin), found by additions alone: the
// quotient and remainder of n x period are carried from one event to the
// next, so a source that renders or fires at every event divides only when
// its period is set, or when it skips to an event further on.
class PeriodicEvents {
 public:
  PeriodicEvents() = default;
  // Event 0 of a source with this period at `origin_ns`.
  PeriodicEvents(int64_t origin_ns, int64_t period_numerator, int64_t period_denominator)
      : origin_ns_(origin_ns),
        ns_(origin_ns),
        period_(static_cast<uint64_t>(period_numerator) * nanoseconds_per_second),
        denominator_(static_cast<uint64_t>(period_denominator)),
        step_ns_(static_cast<int64_t>(period_ / denominator_)),
        step_remainder_(period_ % denominator_) {}
  // The current event's time.
  int64_t ns() const { return ns_; }
  // On to the next event.
  void step() {
    ns_ += step_ns_;
    remainder_ += step_remainder_;
    if (remainder_ >= denominator_) {
      remainder_ -= denominator_;
      ++ns_;
    }
  }
  // On to event `n`.
  void go_to(int64_t n) {
    const auto events = static_cast<uint64_t>(n);
    const uint64_t quotient = mul_div_floor(events, period_, denominator_);
    ns_ = origin_ns_ + static_cast<int64_t>(quotient);
    // What the quotient leaves, below the denominator: exact in arithmetic
    // modulo 2^64, however wide the product.
    remainder_ = events * period_ - quotient * denominator_;
  }

 private:
  int64_t origin_ns_ = 0;
  int64_t ns_ = 0;
  uint64_t remainder_ = 0;  // of n x period / denominator, below the denominator
  uint64_t period_ = 0;     // in nanoseconds, times the denominator
  uint64_t denominator_ = 1;
  int64_t step_ns_ = 0;
  uint64_t step_remainder_ = 0;
};

class Clock {
 public:
  int64_t now_ns() const { return now_ns_; }
  void advance_to(int64_t t_ns) {
    if (t_ns > now_ns_) now_ns_ = t_ns;
  }
  void advance_by(int64_t duration_ns) { now_ns_ += duration_ns; }

  // The quick path of a contact: before `quick_until_ns` nothing falls due
  // and nothing waits, so a contact that ends earlier only moves the clock.
  // The machine opens it when it has looked at everything; whatever may
  // bring something forward (a device reprogrammed, interrupts enabled, a
  // key scheduled) ends it, and the next contact looks again.
  bool advance_quickly(int64_t duration_ns) {
    const int64_t end_ns = now_ns_ + duration_ns;
    if (end_ns >= quick_until_ns_) return false;
    now_ns_ = end_ns;
    return true;
  }
  void open_quick_path(int64_t until_ns) { quick_until_ns_ = until_ns; }
  void end_quick_path() { quick_until_ns_ = 0; }

 private:
  int64_t now_ns_ = 0;
  int64_t quick_until_ns_ = 0;
};

}  // namespace pc
