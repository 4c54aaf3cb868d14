#include "platform/core/TextColumn.h"

#include <limits>
#include <stdexcept>

namespace core {

TextColumn::TextColumn(const QStringList& texts) {
    reserve(texts.size());
    for (const QString& t : texts)
        append(t);
}

// The index is not checked, and the view points into chars_, so a later append, squeeze or clear
// can leave it dangling.
QStringView TextColumn::view(qsizetype i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[std::size_t(i - 1)];
    return QStringView(chars_.data() + begin, qsizetype(ends_[std::size_t(i)] - begin));
}

QStringList TextColumn::toStringList() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out << at(i);
    return out;
}

void TextColumn::append(QStringView text) {
    // Tested before anything is stored, so a refused text leaves the column unchanged.
    if (chars_.size() + std::size_t(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a text column holds at most 4,294,967,295 characters");
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
    ends_.push_back(std::uint32_t(chars_.size()));
}

void TextColumn::reserve(qsizetype texts) {
    ends_.reserve(std::size_t(texts));
}

void TextColumn::squeeze() {
    chars_.shrink_to_fit();
    ends_.shrink_to_fit();
}

void TextColumn::clear() {
    chars_.clear();
    ends_.clear();
    squeeze();
}

} // namespace core
