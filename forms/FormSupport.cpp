#include "forms/FormSupport.h"

#include "data/Refusal.h"
#include "data/Registration.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

namespace forms {

void FillLookup(TQuery& query, TComboBox& box) {
    box.ReplaceLookupRows(query.ReadFirstColumnCompact());
}

void FillLookups(TDatabase& database, std::initializer_list<Lookup> lookups) {
    // Over a slow link a connection costs several round trips; the server side's check travels
    // with the first query.
    const engine::ConnectionHold oneConnection(database);
    for (const Lookup& l : lookups)
        FillLookup(l.query, l.box);
}

namespace {

// The result type follows the callable, so one template serves int, double and TDateTime. Only a
// conversion error moves the focus.
template <class Convert> auto Converted(QWidget* field, const QString& text, Convert convert) {
    try {
        return convert(text);
    } catch (const EConvertError&) {
        TForm::FocusField(field);
        // A bare throw keeps the exception's own type, which decides which handler takes it.
        throw;
    }
}

} // namespace

int FieldToInt(QWidget* field, const QString& text) {
    return Converted(field, text, [](const QString& t) { return StrToInt(t); });
}

double FieldToFloat(QWidget* field, const QString& text) {
    return Converted(field, text, [](const QString& t) { return StrToFloat(t); });
}

void ShowDateOrder(TMaskEdit* field) {
    const QString order = u"Data no formato %1"_qs.arg(core::DateFieldOrder(FormatSettings()));
    field->setToolTip(order);
    field->setAccessibleDescription(order);
}

TDateTime FieldToDateTime(TMaskEdit* field) {
    // The platform's conversion takes a year of one to four digits and widens two: a partly
    // typed year would be stored as another year.
    return Converted(field, field->Text(), [field](const QString& t) {
        if (!field->IsComplete())
            throw core::InvalidDateTime(t);
        return StrToDateTime(t);
    });
}

void ShowDatabaseError(const EDBEngineError& error, const QString& formText,
                       std::initializer_list<ParamField> fields) {
    const std::optional<registration::Refusal> refusal = registration::ReadRefusal(error);
    if (refusal && !refusal->parameter.isEmpty()) {
        for (const ParamField& f : fields) {
            if (refusal->parameter.compare(QString::fromUtf16(f.parameter), Qt::CaseInsensitive) ==
                0) {
                TForm::FocusField(f.field);
                break;
            }
        }
    }
    const auto* outcome = dynamic_cast<const registration::ERegistrationOutcome*>(&error);
    MessageDlg(formText + u'\n' +
                   (outcome ? outcome->ClerkText() : registration::ClerkReason(error)),
               mtError, mbOK, 0);
}

} // namespace forms
