#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace core {

// A list of texts kept back to back in one buffer, with the end of each: a lookup's rows at
// about two bytes a character and four a row, without one object per row. A NULL is kept as
// empty text.
class TextColumn {
public:
    TextColumn() = default;
    explicit TextColumn(const QStringList& texts);

    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    QStringView view(qsizetype i) const;
    QString at(qsizetype i) const { return view(i).toString(); }
    QStringList toStringList() const;

    void append(QStringView text);
    void append(const char16_t* text, qsizetype length) { append(QStringView(text, length)); }
    void reserve(qsizetype texts);
    void squeeze(); // gives back what the buffers hold beyond their contents
    void clear();

    friend bool operator==(const TextColumn& a, const TextColumn& b) {
        return a.ends_ == b.ends_ && a.chars_ == b.chars_;
    }

private:
    std::vector<char16_t> chars_;
    std::vector<std::uint32_t> ends_; // the offset after each text in chars_
};

} // namespace core
