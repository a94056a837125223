// The one check of the parameter dialogs' number fields: the text read in the C locale whatever
// the user's locale, refused when it is not a number or lies outside the field's range, with the
// framework's validation message; and the text a field shows for a value (the shortest that reads
// back to the same value).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a field's member holds: a float field keeps the value the float reads back as, and its
// range is compared in float, as the member is.
enum class NumberFieldType { kDouble, kFloat };

// Bounds included.
struct NumberRange {
    double min;
    double max;
};

// The value of an accepted text, or the message that refuses it.
struct NumberFieldCheck {
    std::optional<double> value;
    std::string message;
};

inline constexpr NumberRange kStepRange{0.00001, 100000};

// Blanks around the number are allowed; a sign, digits, one decimal point and an exponent make a
// number, anything else ("abc", "1,5", "", "inf", "0x10") does not. A value that the field's type
// cannot hold is not a number either.
NumberFieldCheck CheckNumberField(std::string_view text, NumberFieldType type,
                                  const std::optional<NumberRange>& range);

// The shortest text in the C locale that reads back as the same value, in plain decimals from
// 0.00001 to 1e15 ("0.1", "2.5678", "0.00001", "100000"), with an exponent beyond ("1e-07").
std::string ShortestNumberText(double value);
std::string ShortestNumberText(float value);
