#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const std::optional<QString>& s, std::ostream* os) {
    if (s)
        PrintTo(*s, os);
    else
        *os << "(no error)";
}
