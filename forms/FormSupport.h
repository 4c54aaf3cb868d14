#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

class EDBEngineError;
class TComboBox;
class TDatabase;
class TMaskEdit;
class TQuery;

namespace forms {

// Fills a lookup list: reads every row of the query first, then replaces in one step the rows
// that the previous fill put behind the declared items; the text line is not touched. A failure
// leaves the list exactly as it was and propagates (to the default error display).
void FillLookup(TQuery& query, TComboBox& box);

// One lookup list and the query that fills it.
struct Lookup {
    TQuery& query;
    TComboBox& box;
};
// Fills several lookup lists in order, as FillLookup each, over one connection of the database
// (`database`: the queries' own) held for all of them: a failure leaves that list and the ones
// after it as they were.
void FillLookups(TDatabase& database, std::initializer_list<Lookup> lookups);

// The registration's conversions of a field's text. When the conversion fails, the focus goes to
// the field with its text selected (the field left does not refuse), then the conversion error
// propagates unchanged.
int FieldToInt(QWidget* field, const QString& text);
double FieldToFloat(QWidget* field, const QString& text);
// A date field tells the order it is read in (dd/mm/aaaa, or as the formats in force have it),
// as its tool tip and its accessible description.
void ShowDateOrder(TMaskEdit* field);

// A date field's text read: a date with an empty position of its mask (a year of two or three
// digits, a day of one) fails as a text that is no date, with the date-and-time message.
TDateTime FieldToDateTime(TMaskEdit* field);

// The field that fills a stored procedure's parameter (named as the data module declares it).
struct ParamField {
    const char16_t* parameter;
    QWidget* field;
};

// A registration's engine error: the form's fixed text as the dialog's first line and, below
// it, why (the server's reason for a refusal by its rules, else a short reason of ours). A
// refusal that names a parameter first puts the focus, text selected, on the field filling it.
void ShowDatabaseError(const EDBEngineError& error, const QString& formText,
                       std::initializer_list<ParamField> fields);

} // namespace forms
