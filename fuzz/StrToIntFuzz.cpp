// StrToInt: every text either converts or fails with the conversion's own message, and agrees
// with a reading of the rule written independently (blanks, sign, decimal digits or a hexadecimal
// prefix and digits, within 32 bits signed); every 32-bit integer written in decimal or in "$"
// hexadecimal, in the ways a user types it, converts back to itself.

#include "fuzz/FuzzSupport.h"
#include "platform/core/SysUtils.h"

#include <charconv>
#include <optional>
#include <regex>
#include <string>

namespace {

std::optional<int> ReferenceReading(const QString& text) {
    std::string s;
    for (const QChar c : text) {
        if (c.unicode() > 127)
            return std::nullopt;
        s += char(c.unicode());
    }
    static const std::regex decimal(R"(^ *([+-]?)([0-9]+)$)");
    static const std::regex hex(R"(^ *([+-]?)(\$|0[xX]|[xX])([0-9A-Fa-f]+)$)");
    std::smatch m;
    int base = 10;
    std::string digits;
    if (std::regex_match(s, m, hex)) {
        base = 16;
        digits = m[3];
    } else if (std::regex_match(s, m, decimal)) {
        digits = m[2];
    } else {
        return std::nullopt;
    }
    const bool negative = m[1] == "-";
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > (base == 10 ? 10u : 8u))
        return std::nullopt;
    unsigned long long magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return int(negative ? -(long long)magnitude : (long long)magnitude);
}

std::optional<int> Converted(const QString& text) {
    return fuzz::Converted(StrToInt, text, "'%1' is not a valid integer value");
}

// v in decimal or "$" hexadecimal: leading blanks, a "+" before a positive value, leading
// zeros, any case of the hexadecimal digits, and the other hexadecimal prefixes.
QString Written(int v, uint8_t style) {
    const bool hex = style & 1;
    QString s(style >> 1 & 3, u' ');
    const long long magnitude = v < 0 ? -(long long)v : v;
    if (v < 0)
        s += u'-';
    else if (style & 8)
        s += u'+';
    if (hex) {
        static const char* const prefixes[] = {"$", "$", "$", "$", "x", "X", "0x", "0X"};
        s += QString::fromLatin1(prefixes[style >> 4 & 7]);
    }
    s += QString(style >> 7 & 1, u'0');
    QString digits = QString::number(magnitude, hex ? 16 : 10);
    s += (style & 4) ? digits.toUpper() : digits;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int value = int(in.Word32());
    const uint8_t style = in.Byte();
    const QString written = Written(value, style);
    if (Converted(written) != value)
        fuzz::Broken("an integer written out converts back to itself", written,
                     QString::number(value));

    // The whole input as 8-bit text, or after a first byte 0xFE as UTF-16.
    fuzz::Input whole(data, size);
    const bool utf16 = size > 0 && data[0] == 0xFE;
    if (utf16)
        whole.Byte();
    const QString text = whole.RestAsText(utf16);
    if (Converted(text) != ReferenceReading(text))
        fuzz::Broken("the conversion agrees with the rule", text,
                     Converted(text) ? QString::number(*Converted(text)) : u"refused"_qs);
    return 0;
}
