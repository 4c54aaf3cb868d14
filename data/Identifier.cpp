#include "data/Identifier.h"

#include <QList>

namespace identifier {

namespace {

// The general categories that do not print on their own, and why each has no place in an
// identifier: the server's table, in its words.
struct InvisibleCategory {
    QChar::Category category;
    const char16_t* reason;
};
const InvisibleCategory kInvisibleCategories[] = {
    {QChar::Other_Control, u"caractere de controle"},
    {QChar::Other_Format, u"caractere de formatação, que não se vê"},
    {QChar::Other_Surrogate, u"metade de um par substituto"},
    {QChar::Other_PrivateUse, u"caractere de uso privado"},
    {QChar::Other_NotAssigned, u"código sem caractere no Unicode"},
    {QChar::Separator_Space, u"espaço especial"},
    {QChar::Separator_Line, u"separador de linha"},
    {QChar::Separator_Paragraph, u"separador de parágrafo"},
    {QChar::Mark_NonSpacing, u"marca que se combina com o caractere anterior"},
    {QChar::Mark_Enclosing, u"marca que envolve o caractere anterior"},
};

QString OneCharacter(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

bool IsLetterMarkOrNumber(QChar::Category category) {
    return (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other) ||
           (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
}

// Why a character that is no identifier's is refused, in the server's words.
QString WhyRefused(char32_t c) {
    const QChar::Category category = QChar::category(c);
    for (const InvisibleCategory& i : kInvisibleCategories)
        if (i.category == category)
            return QString::fromUtf16(i.reason);
    const QString one = OneCharacter(c);
    const QString variant = one.normalized(QString::NormalizationForm_KC);
    if (variant != one && RefusedCharacter(variant).isEmpty())
        return u"variante de '%1'"_qs.arg(variant);
    if (IsLetterMarkOrNumber(category))
        return u"de outra escrita que não a latina"_qs;
    return u"só letras latinas, algarismos, espaço, '.', '-' e '_'"_qs;
}

} // namespace

bool IsIdentifierCharacter(char32_t c) {
    if ((c >= u'0' && c <= u'9') || c == u' ' || c == u'.' || c == u'-' || c == u'_')
        return true;
    const QChar::Category category = QChar::category(c);
    const bool letter = category == QChar::Letter_Uppercase ||
                        category == QChar::Letter_Lowercase ||
                        category == QChar::Letter_Titlecase || category == QChar::Letter_Other;
    const QString one = OneCharacter(c);
    return letter && QChar::script(c) == QChar::Script_Latin &&
           one.normalized(QString::NormalizationForm_KC) == one;
}

QString RefusedCharacter(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (!IsIdentifierCharacter(c))
            return u"o caractere U+%1 (%2)"_qs.arg(
                QString::number(c, 16).toUpper().rightJustified(4, u'0'), WhyRefused(c));
    }
    if (text != text.normalized(QString::NormalizationForm_C))
        return u"um texto fora da forma normal C"_qs;
    return {};
}

} // namespace identifier
