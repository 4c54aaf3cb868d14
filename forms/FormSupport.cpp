#include "forms/FormSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

void FillLookup(TQuery& query, TComboBox& box) {
    box.ReplaceLookupRows(query.ReadFirstColumnText());
}

namespace {

template <class Convert> auto Converted(QWidget* field, const QString& text, Convert convert) {
    try {
        return convert(text);
    } catch (const EConvertError&) {
        TForm::FocusField(field);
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

TDateTime FieldToDateTime(TMaskEdit* field) {
    // The platform's conversion takes a year of one to four digits and widens two: a partly
    // typed year would be stored as another year.
    return Converted(field, field->Text(), [field](const QString& t) {
        if (!field->IsComplete())
            throw InvalidDateTime(t);
        return StrToDateTime(t);
    });
}
