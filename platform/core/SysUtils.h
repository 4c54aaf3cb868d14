#pragma once

#include "platform/core/DateTime.h"

#include <QString>

// The platform's text conversions. Each throws EConvertError with the exact message, the text
// read standing in the quotes:
//   "'%s' is not a valid integer value", "'%s' is not a valid floating point value",
//   "'%s' is not a valid date and time".
// Integers: leading blanks, an optional sign, decimal digits fitting 32 bits signed, or
// hexadecimal digits after "$", "x", "X", "0x", "0X" (the sign may stand before the prefix, the
// value must fit 32 bits signed); an empty text or any trailing character fails.
int StrToInt(const QString& text);
double StrToFloat(const QString& text);       // the locale's decimal separator
TDateTime StrToDateTime(const QString& text); // the locale's short date format (time optional)

class EConvertError;

namespace core {

// The error StrToDateTime raises for a text that is no date and time.
EConvertError InvalidDateTime(const QString& text);

} // namespace core
