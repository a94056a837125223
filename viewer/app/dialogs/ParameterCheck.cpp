// The parameter dialogs' field check, with std::from_chars and std::to_chars: neither reads the
// locale, so a comma never passes for a decimal point.
#include "viewer/app/dialogs/ParameterCheck.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// The one message for any text that is not a number, including a value too large for a float
// field.
constexpr char kNotANumber[] = "Please enter a number.";

// The six characters that std::isspace takes in the C locale, tested directly so that the user's
// locale cannot add to them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Trims the blanks, takes at most one sign by hand, then requires from_chars to use up the rest.
// For example, "  -2.5e3 " trims to "-2.5e3" and gives -2500. "1,5" stops at the comma and is
// refused, and "+-1" is refused because a digit or point must follow the sign.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, and neither "inf" nor "nan" is a number.
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // The sign is applied after parsing, so "-0" gives negative zero.
    return negative ? -value : value;
}

} // namespace

// A float field refuses any magnitude above float's largest and otherwise keeps the value rounded
// to float, so the value checked is the one the member will hold.
NumberFieldCheck CheckNumberField(std::string_view text, NumberFieldType type,
                                  const std::optional<NumberRange>& range) {
    std::optional<double> value = ParseNumber(text);
    if (!value)
        return {std::nullopt, kNotANumber};
    if (type == NumberFieldType::kFloat) {
        if (std::fabs(*value) > std::numeric_limits<float>::max())
            return {std::nullopt, kNotANumber};
        value = static_cast<float>(*value);
    }
    // For a float field, the bounds are rounded to float too. For example, "0.00001" against
    // kStepRange gives float(0.00001), which lies just below the double 0.00001: it equals the
    // float bound and is accepted, where a double comparison would refuse it.
    if (range) {
        const bool inside = type == NumberFieldType::kFloat
                                ? *value >= static_cast<float>(range->min) &&
                                      *value <= static_cast<float>(range->max)
                                : *value >= range->min && *value <= range->max;
        if (!inside) {
            // The bounds are printed in the field's own type, so kStepRange reads "between 0.00001
            // and 100000".
            const std::string low = type == NumberFieldType::kFloat
                                        ? ShortestNumberText(static_cast<float>(range->min))
                                        : ShortestNumberText(range->min);
            const std::string high = type == NumberFieldType::kFloat
                                         ? ShortestNumberText(static_cast<float>(range->max))
                                         : ShortestNumberText(range->max);
            return {std::nullopt, "Please enter a number between " + low + " and " + high + "."};
        }
    }
    return {value, {}};
}

namespace {

// Plain decimals between 0.00001 and 1e15, where they stay short; powers of ten beyond.
template <typename Number> std::string Shortest(Number value) {
    char text[64];
    const Number magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= Number(0.00001) && magnitude < Number(1e15));
    // Inside the plain band, fixed notation still gives the shortest digits that read back.
    // Outside it, to_chars without a format chooses the notation itself.
    const auto result =
        plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
              : std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

std::string ShortestNumberText(double value) {
    return Shortest(value);
}

// A float overload of its own keeps a float's shortest digits. For example, 0.1f gives "0.1", not
// the digits of its widened double.
std::string ShortestNumberText(float value) {
    return Shortest(value);
}
