#include "forms/FormSupport.h"

#include "platform/core/SysUtils.h"
#include "platform/db/DBTables.h"
#include "platform/ui/StdCtrls.h"

#include <QLineEdit>

void FillLookup(TQuery& query, TComboBox& box)
{
    const QStringList rows = query.ReadFirstColumn();
    box.ReplaceLookupItems(rows);
}

namespace {

template <class Convert> auto Converted(QWidget* field, const QString& text, Convert convert)
{
    try {
        return convert(text);
    } catch (const EConvertError&) {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->selectAll();
            else if (auto* line = field->findChild<QLineEdit*>())
                line->selectAll();
        }
        throw;
    }
}

} // namespace

int FieldToInt(QWidget* field, const QString& text)
{
    return Converted(field, text, [](const QString& t) { return StrToInt(t); });
}

double FieldToFloat(QWidget* field, const QString& text)
{
    return Converted(field, text, [](const QString& t) { return StrToFloat(t); });
}

TDateTime FieldToDateTime(QWidget* field, const QString& text)
{
    return Converted(field, text, [](const QString& t) { return StrToDateTime(t); });
}
