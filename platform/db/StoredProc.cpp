#include "platform/db/ComponentSupport.h"

#include <deque>
#include <variant>

using engine::DatabaseFor;
using engine::DatabaseOf;
using engine::Logged;

namespace {

odbc::Kind KindOf(TFieldType declared) {
    switch (declared) {
    case ftInteger:
        return odbc::Kind::Integer;
    case ftFloat:
        return odbc::Kind::Float;
    case ftDateTime:
        return odbc::Kind::DateTime;
    case ftMemo:
        return odbc::Kind::Memo;
    default:
        return odbc::Kind::Text;
    }
}

// A parameter goes as the kind of value assigned; a NULL as its declared type.
void BindParam(odbc::Call& call, size_t index, const TParam& p) {
    const TParam::Value& v = p.GetValue();
    if (const QString* s = std::get_if<QString>(&v))
        call.BindText(index, *s);
    else if (const int* i = std::get_if<int>(&v))
        call.BindInteger(index, *i);
    else if (const double* d = std::get_if<double>(&v))
        call.BindFloat(index, *d);
    else if (const TDateTime* t = std::get_if<TDateTime>(&v))
        call.BindDateTime(index, *t);
    else
        call.BindNull(index, KindOf(p.DeclaredType()));
}

} // namespace

TStoredProc::TStoredProc(QObject* owner, const QString& name) : TComponent(owner, name) {}

TParam& TStoredProc::AddParam(const QString& name, TFieldType declared, TParamType type) {
    return params_.emplace_back(name, declared, type);
}

TParam& TStoredProc::Param(int position) {
    if (position < 0 || position >= ParamCount())
        throw Exception(u"List index out of bounds (%1)"_qs.arg(position));
    return params_[size_t(position)];
}

TParam& TStoredProc::ParamByName(const QString& name) {
    for (TParam& p : params_) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    throw Exception(u"Parameter '%1' not found"_qs.arg(name));
}

QString TStoredProc::CallText() const {
    if (!SqlText.isEmpty())
        return SqlText;
    QStringList marks;
    for (size_t i = 0; i < params_.size(); ++i)
        marks << QStringLiteral("?");
    return u"{CALL "_qs + StoredProcName + u'(' + marks.join(u", "_qs) + u")}"_qs;
}

QString TStoredProc::LogName() const {
    return engine::LogName(objectName(), StoredProcName);
}

void TStoredProc::ExecProc() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { Execute(false); });
}

QString TStoredProc::ExecFunction() {
    return Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { return Execute(true); });
}

std::unique_ptr<TStoredProc> TStoredProc::Twin(TDatabase& database) const {
    auto twin = std::make_unique<TStoredProc>(nullptr, objectName());
    twin->Database = &database;
    twin->StoredProcName = StoredProcName;
    twin->SqlText = SqlText;
    twin->ValueToSend = ValueToSend;
    twin->params_ = params_;
    return twin;
}

std::deque<TParam> TStoredProc::ValuesToSend() const {
    // psqlODBC reads a wide text up to its first NUL and drops a lone surrogate together with the
    // character after it: such a value would reach the server other than it was given.
    for (size_t i = 0; i < params_.size(); ++i) {
        const QString* text = std::get_if<QString>(&params_[i].GetValue());
        const qsizetype at = text ? engine::UnsendableAt(*text) : -1;
        if (at >= 0)
            throw EDBEngineError::UnsendableValue(
                u"%1: the text of parameter %2 (%3) holds a character that cannot be sent as "
                u"given (NUL or a lone UTF-16 surrogate) at position %4"_qs.arg(objectName())
                    .arg(i)
                    .arg(params_[i].Name())
                    .arg(at + 1),
                params_[i].Name());
    }
    std::deque<TParam> sent = params_;
    if (ValueToSend) {
        for (TParam& p : sent)
            p.SetValue(ValueToSend(p));
    }
    return sent;
}

void TStoredProc::ComputeValuesToSend() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] {
        params_ = ValuesToSend();
        ValueToSend = nullptr;
    });
}

QString TStoredProc::Execute(bool readValue) {
    if (StoredProcName.trimmed().isEmpty() && SqlText.isEmpty())
        throw EDBEngineError(u"%1: no stored procedure name"_qs.arg(objectName()),
                             QStringLiteral("HY000"));
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    // A value refused before anything is sent ends an open transaction like any other error.
    std::deque<TParam> sent;
    try {
        sent = ValuesToSend();
    } catch (const EDBEngineError&) {
        db.RecoverFromError();
        throw;
    }
    TDatabase::Lease lease(db);
    return lease.Run([&] {
        db.SendFirstStatementAlone();
        odbc::Call call(*lease, CallText(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            BindParam(call, i, sent[i]);
        call.Execute();
        return readValue ? call.FirstValue() : QString();
    });
}
