#pragma once

// Shared by the fuzz targets: texts made of the input's bytes, a bounded reader of the input, and
// the check that ends the run with the broken property and the text that broke it.

#include "platform/core/Exception.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzz {

// Reads the input from the front; past its end every read gives 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t Word32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    uint64_t Word64() { return uint64_t(Word32()) << 32 | Word32(); }
    // A count (below limit) of characters, one byte each.
    QString Chars(int limit) {
        QString s;
        for (int n = Byte() % limit; n > 0; --n)
            s += QChar(char16_t(Byte()));
        return s;
    }
    // The programs' date mask, or (choice odd) a mask of up to 40 characters ended by a NUL.
    QString MaskText(uint8_t choice) {
        if (!(choice & 1))
            return QStringLiteral("!99/99/0000;1;_");
        QString mask;
        for (uint8_t b; mask.size() < 40 && (b = Byte()) != 0;)
            mask += QChar(char16_t(b));
        return mask;
    }
    // The rest of the input as text: byte by byte (the programs' 8-bit field text), or as UTF-16
    // code units, lone surrogates included.
    QString RestAsText(bool utf16) {
        QString s;
        if (utf16) {
            while (pos_ + 1 < size_) {
                s += QChar(char16_t(data_[pos_] | data_[pos_ + 1] << 8));
                pos_ += 2;
            }
            pos_ = size_;
            return s;
        }
        s = QString::fromLatin1(reinterpret_cast<const char*>(data_ + pos_),
                                qsizetype(size_ - pos_));
        pos_ = size_;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

[[noreturn]] inline void Broken(const char* property, const QString& text,
                                const QString& detail = {}) {
    std::fprintf(stderr, "property broken: %s\n  text: \"%s\"\n  %s\n", property,
                 text.toUtf8().constData(), detail.toUtf8().constData());
    std::abort();
}

// The value that convert gives for text, or nullopt when it fails as it must: with
// EConvertError and the message made of pattern with the text in place of %1.
template <typename Convert>
auto Converted(Convert convert, const QString& text, const char* pattern)
    -> std::optional<decltype(convert(text))> {
    try {
        return convert(text);
    } catch (const EConvertError& e) {
        if (e.Message() != QString::fromLatin1(pattern).arg(text))
            Broken("the failure names the text read", text, e.Message());
        return std::nullopt;
    }
}

} // namespace fuzz
