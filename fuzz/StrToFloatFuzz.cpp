// StrToFloat: every text either converts to a finite number or fails with the conversion's own
// message; what it accepts, written back with the locale's decimal separator, converts to the same
// number; a text in the plain notation (blanks, sign, digits, separator, exponent) whose value
// is a normal double is accepted with the correctly rounded value; every finite double written
// out in full converts back to itself.

#include "fuzz/FuzzSupport.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

// Equal numbers; Qt writes a negative zero as "0", so both zeros are the same here.
bool Same(double a, double b) {
    return a == b;
}

std::optional<double> Converted(const QString& text) {
    const auto v = fuzz::Converted(StrToFloat, text, "'%1' is not a valid floating point value");
    if (v && !std::isfinite(*v))
        fuzz::Broken("an accepted text is a finite number", text, QString::number(*v));
    return v;
}

QString Written(double v, char format, QChar separator) {
    // The fewest digits that give v back, in the notation asked for.
    return QString::number(v, format, QLocale::FloatingPointShortest).replace(u'.', separator);
}

// The value of a text in the plain notation, read by the C library (C locale), when it is a
// normal double; nullopt for any other text.
std::optional<double> NormalValue(const QString& text, QChar separator) {
    std::string s;
    for (const QChar c : text) {
        if (c.unicode() > 127)
            return std::nullopt;
        s += c == separator ? '.' : char(c.unicode());
    }
    if (separator != u'.' && text.contains(u'.'))
        return std::nullopt;
    static const std::regex plain(R"(^ *[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)? *$)");
    if (!std::regex_match(s, plain))
        return std::nullopt;
    errno = 0;
    const double v = std::strtod(s.c_str(), nullptr);
    if (errno == ERANGE || !std::isnormal(v))
        return std::nullopt;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.Byte();
    TFormatSettings f = TFormatSettings::Brazilian();
    f.DecimalSeparator = (choice & 1) ? u'.' : u',';
    core::SetFormatSettings(f);

    const uint64_t bits = in.Word64();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) {
        for (const char format : {'g', 'e', 'f'}) {
            const QString written = Written(d, format, f.DecimalSeparator);
            const auto back = Converted(written);
            if (!back || !Same(*back, d))
                fuzz::Broken("a double written out converts back to itself", written,
                             back ? QString::number(*back, 'g', 17) : u"refused"_qs);
        }
    }

    fuzz::Input whole(data, size);
    whole.Byte();
    const QString text = whole.RestAsText(choice & 2);
    const auto v = Converted(text);
    if (v) {
        const QString written = Written(*v, 'g', f.DecimalSeparator);
        const auto back = Converted(written);
        if (!back || !Same(*back, *v))
            fuzz::Broken("an accepted value written back converts to itself", text, written);
    }
    if (const auto normal = NormalValue(text, f.DecimalSeparator);
        normal && !(v && Same(*v, *normal)))
        fuzz::Broken("a number in the plain notation is accepted with its value", text,
                     v ? QString::number(*v, 'g', 17) : u"refused"_qs);
    return 0;
}
