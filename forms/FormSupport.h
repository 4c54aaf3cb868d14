#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <QWidget>

class TComboBox;
class TMaskEdit;
class TQuery;

// Fills a lookup list: reads every row of the query first, then replaces in one step the rows
// that the previous fill put behind the declared items; the text line is not touched. A failure
// leaves the list exactly as it was and propagates (to the default error display).
void FillLookup(TQuery& query, TComboBox& box);

// The registration's conversions of a field's text. When the conversion fails, the focus goes to
// the field with its text selected (the field left does not refuse), then the conversion error
// propagates unchanged.
int FieldToInt(QWidget* field, const QString& text);
double FieldToFloat(QWidget* field, const QString& text);
// A date field's text read: a date with an empty position of its mask (a year of two or three
// digits, a day of one) fails as a text that is no date, with the date-and-time message.
TDateTime FieldToDateTime(TMaskEdit* field);
