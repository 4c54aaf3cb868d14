#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <QWidget>

class TComboBox;
class TQuery;

// Fills a lookup list: reads every row of the query first, then replaces in one step the rows
// that the previous fill put behind the declared items; the text line is not touched. A failure
// leaves the list exactly as it was and propagates (to the default error display).
void FillLookup(TQuery& query, TComboBox& box);

// The registration's conversions of a field's text. When the conversion fails, the focus goes to
// the field with its text selected, then the conversion error propagates unchanged.
int FieldToInt(QWidget* field, const QString& text);
double FieldToFloat(QWidget* field, const QString& text);
TDateTime FieldToDateTime(QWidget* field, const QString& text);
