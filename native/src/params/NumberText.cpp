/*
 * Reads and writes numbers with std::from_chars and std::to_chars, so no C locale is consulted.
 * readLeading skips C white space and one sign itself, because from_chars accepts neither. It then
 * tries a hexadecimal parse after a 0x prefix and falls back to the general format. When the
 * result is out of range, orderOfMagnitudeIsPositive rescans the consumed digits to choose
 * infinity or zero. The formatters write into stack buffers and copy the written prefix.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace strobe95 {
namespace {

constexpr bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a number that does not fit the type is too large (rather than too small): its
// order of magnitude, from where the first significant digit stands and the exponent.
bool orderOfMagnitudeIsPositive(std::string_view digits, bool hex) {
  const char exponentMark = hex ? 'p' : 'e';
  long long order = 0;
  bool seenPoint = false;
  bool seenSignificant = false;
  std::size_t i = 0;
  for (; i < digits.size(); ++i) {
    const char c = digits[i];
    // OR-ing 0x20 lowers an ASCII capital, so 'E' and 'P' stop the scan as well as 'e' and 'p'.
    if ((c | 0x20) == exponentMark) break;
    if (c == '.') {
      seenPoint = true;
    } else if (!seenSignificant && c == '0') {
      if (seenPoint) --order;
    } else {
      seenSignificant = true;
      if (!seenPoint) ++order;
    }
  }
  // A hexadecimal digit is four bits and the p exponent is binary, so the order is scaled to bits
  // before the exponent is added.
  if (hex) order *= 4;
  long long exponent = 0;
  if (i < digits.size()) {
    ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    for (; i < digits.size() && isDigit(digits[i], false); ++i) {
      // The cap keeps a very long exponent string from overflowing; only the sign of the sum
      // matters, so "1e99999999" still counts as too large.
      if (exponent < 1'000'000) exponent = exponent * 10 + (digits[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent > 0;
}

template <typename T>
std::optional<LeadingNumber<T>> readLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  // An optional sign is taken here and applied at the end, so an underflow under '-' gives
  // negative zero.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars would take a second sign, which strtod refuses.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return std::nullopt;

  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  bool hex = false;
  T value{};
  std::from_chars_result result{begin, std::errc::invalid_argument};
  // More than two characters are needed, so a bare "0x" is read by the general parse as "0" with
  // length 1, as strtod does.
  if (end - begin > 2 && begin[0] == '0' && (begin[1] | 0x20) == 'x') {
    result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
    // "0xg" has no hex digits; hex stays false and the general parse reads the leading "0".
    hex = result.ec != std::errc::invalid_argument;
  }
  if (!hex) result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // result.ptr ends past the matched number, so the view holds exactly the consumed digits and
    // exponent.
    const char* digits = hex ? begin + 2 : begin;
    value = orderOfMagnitudeIsPositive(std::string_view(digits, result.ptr - digits), hex)
                ? std::numeric_limits<T>::infinity()
                : T{0};
  }
  // The length is measured from the start of the text, so it includes the white space and sign.
  return LeadingNumber<T>{negative ? -value : value,
                          static_cast<std::size_t>(result.ptr - text.data())};
}

std::string toChars(double value, std::chars_format format, int precision) {
  char buffer[400];  // the longest "%.2f" of a double is 312 characters
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<LeadingNumber<float>> readLeadingFloat(std::string_view text) {
  return readLeading<float>(text);
}

std::optional<LeadingNumber<double>> readLeadingDouble(std::string_view text) {
  return readLeading<double>(text);
}

std::string formatShortest9(double value) { return toChars(value, std::chars_format::general, 9); }

std::string formatFixed(double value, int decimals) {
  return toChars(value, std::chars_format::fixed, decimals);
}

std::string formatInteger(long long value) {
  char buffer[24];
  // Twenty characters hold the longest long long with its sign, so 24 leaves room.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

float narrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // A NaN fails both comparisons and is cast through unchanged.
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

long long roundToInteger(double value) {
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // fmax(kLow, NaN) would return kLow, so without this check NaN would give the 32-bit minimum
  // instead of 0.
  if (std::isnan(value)) return 0;
  // Clamped first, then rounded: -2.5 gives -3, and 1e12 gives 2147483647.
  return static_cast<long long>(std::round(std::fmin(kHigh, std::fmax(kLow, value))));
}

}  // namespace strobe95
