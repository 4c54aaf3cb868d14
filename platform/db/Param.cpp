#include "platform/db/DBTables.h"

TParam::TParam(QString name, TFieldType declared, TParamType paramType)
    : name_(std::move(name)), declared_(declared), paramType_(paramType) {}

TFieldType TParam::DataType() const {
    switch (value_.index()) {
    case 1:
        return ftString;
    case 2:
        return ftInteger;
    case 3:
        return ftFloat;
    case 4:
        return ftDateTime;
    default:
        return declared_;
    }
}
