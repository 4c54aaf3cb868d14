#include "platform/ui/EditMask.h"

EditMask::EditMask(const QString&, QChar) {}
QString EditMask::Display(const QString& value) const {
    return value;
}
QString EditMask::Read(const QString& display) const {
    return display;
}
bool EditMask::IsLiteral(int) const {
    return false;
}
bool EditMask::Accepts(int, QChar) const {
    return true;
}
int EditMask::FirstEmptyRequired(const QString&) const {
    return -1;
}
