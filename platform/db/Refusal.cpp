/*
 * Sorts engine errors in two stages. The first matches the driver's text and marks an error as a
 * refusal carrying the server's own message. The second turns an error into one Portuguese
 * sentence: a marked refusal answers first, then the SQLSTATE and sometimes words of the message
 * decide. The tests run from narrow to broad, so their order matters.
 */
#include "platform/db/Refusal.h"

#include <QRegularExpression>

void ReadRefusal(EDBEngineError& error, const QString& diagnosticText) {
    // The severity word is in the server's language ("ERROR:", "ERRO:"); DETAIL is psqlODBC's.
    static const QRegularExpression refusal(
        uR"(^(?:[^\s:]+:[ \t]*)?(.*?)\s*\nDETAIL:[ \t]*recusa\(([A-Za-z0-9_]*)\);?(?:\n|$))"_qs,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = refusal.match(diagnosticText);
    // "ERROR: Saldo insuficiente\nDETAIL: recusa(VALOR);" gives "Saldo insuficiente" and "VALOR".
    // An empty message leaves the error unmarked; an empty parameter does not.
    if (m.hasMatch() && !m.captured(1).isEmpty())
        error.SetRefusal(m.captured(1), m.captured(2));
}

namespace {

bool Says(const EDBEngineError& error, std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words)
        if (error.Message().contains(QString::fromUtf16(w), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString ClerkReason(const EDBEngineError& error) {
    if (error.IsRefusal())
        return error.Reason();
    if (error.SettingsProblem())
        return u"As configurações de conexão desta estação não puderam ser lidas."_qs;
    const QString& state = error.SqlState();
    const QString cls = state.left(2);
    // psqlODBC reports every failed connect as 08001: the server's words tell which.
    const bool loginRefused =
        cls == u"28" ||
        (state == u"08001" && Says(error, {u"authentication", u"autenticação", u"pg_hba.conf"}));
    if (loginRefused)
        return u"O servidor recusou o login desta estação."_qs;
    // Must come before the tests for a lost or unreached server: an 08S01 or 08001 whose text
    // mentions a timeout is reported as no answer.
    if (state == u"57014" || state.startsWith(u"HYT") ||
        (cls == u"08" && Says(error, {u"timeout", u"tempo"})))
        return u"O servidor não respondeu dentro do tempo limite."_qs;
    if (state == u"08S01" || state == u"08003" || state == u"08006" || state == u"57P01" ||
        state == u"57P02" ||
        (state == u"HY000" && Says(error, {u"connection", u"conexão", u"backend", u"server"})))
        return u"A conexão com o servidor caiu."_qs;
    // What is left of class 08 once login, timeout and lost connection are ruled out.
    if (cls == u"08" || state == u"57P03")
        return u"O servidor não foi alcançado."_qs;
    if (cls == u"IM")
        return u"A fonte de dados do servidor não está configurada nesta estação."_qs;
    if (state == u"40001" || state == u"40P01")
        return u"O servidor desfez a operação por um conflito com outra estação."_qs;
    if (state == u"42501")
        return u"O login desta estação não tem permissão para esta operação."_qs;
    return state.isEmpty() ? u"O servidor recusou a operação."_qs
                           : u"O servidor recusou a operação (código %1)."_qs.arg(state);
}
