#include "data/Refusal.h"

#include <QRegularExpression>

namespace registration {

namespace {

// The clerk's reason for a kind of failure that is no refusal.
struct KindText {
    engine::ErrorKind kind;
    const char16_t* text;
};
const KindText kKindTexts[] = {
    {engine::ErrorKind::Settings,
     u"As configurações de conexão desta estação não puderam ser lidas."},
    {engine::ErrorKind::LoginRefused, u"O servidor recusou o login desta estação."},
    {engine::ErrorKind::TimedOut, u"O servidor não respondeu dentro do tempo limite."},
    {engine::ErrorKind::Lost, u"A conexão com o servidor caiu."},
    {engine::ErrorKind::Unreachable, u"O servidor não foi alcançado."},
    {engine::ErrorKind::NoDataSource,
     u"A fonte de dados do servidor não está configurada nesta estação."},
};

} // namespace

std::optional<Refusal> ReadRefusal(const EDBEngineError& error) {
    if (!error.UnsendableParameter().isEmpty())
        return Refusal{u"O texto tem um caractere que não pode ser enviado ao servidor."_qs,
                       error.UnsendableParameter()};
    // The severity word is in the server's language ("ERROR:", "ERRO:"); DETAIL is psqlODBC's.
    static const QRegularExpression refusal(
        uR"(^(?:[^\s:]+:[ \t]*)?(.*?)\s*\nDETAIL:[ \t]*recusa\(([A-Za-z0-9_]*)\);?(?:\n|$))"_qs,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = refusal.match(error.Diagnostic());
    if (m.hasMatch() && !m.captured(1).isEmpty())
        return Refusal{m.captured(1), m.captured(2)};
    return std::nullopt;
}

EDBEngineError MakeRefusal(const QString& message, const QString& sqlState, const QString& reason,
                           const QString& parameter) {
    return EDBEngineError(message, sqlState, 0, engine::Origin::Statement,
                          u"ERROR: "_qs + reason + u"\nDETAIL: recusa("_qs + parameter + u");"_qs);
}

QString ClerkReason(const EDBEngineError& error) {
    if (const std::optional<Refusal> r = ReadRefusal(error))
        return r->reason;
    for (const KindText& k : kKindTexts)
        if (error.Kind() == k.kind)
            return QString::fromUtf16(k.text);
    const QString& state = error.SqlState();
    if (state == u"40001" || state == u"40P01")
        return u"O servidor desfez a operação por um conflito com outra estação."_qs;
    if (state == u"42501")
        return u"O login desta estação não tem permissão para esta operação."_qs;
    return state.isEmpty() ? u"O servidor recusou a operação."_qs
                           : u"O servidor recusou a operação (código %1)."_qs.arg(state);
}

} // namespace registration
