#include "platform/core/DateTime.h"

#include <QTime>

#include <cmath>

namespace {

constexpr double kMsecsPerDay = 86400000.0;

QDate Epoch() {
    return QDate(1899, 12, 30);
}

// Days before the epoch count down while the time of day still counts forward: -1.25 is
// 1899-12-29 06:00. So the date is the integral part and the time is the fraction's magnitude.
double Combine(qint64 days, int msecsOfDay) {
    const double fraction = msecsOfDay / kMsecsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

} // namespace

TDateTime TDateTime::FromDate(QDate date) {
    return TDateTime{double(Epoch().daysTo(date))};
}

TDateTime TDateTime::FromDateTime(const QDateTime& value) {
    return FromDateAndTime(value.date(), value.time());
}

TDateTime TDateTime::FromDateAndTime(QDate date, QTime time) {
    return TDateTime{Combine(Epoch().daysTo(date), time.msecsSinceStartOfDay())};
}

QDate TDateTime::Date() const {
    return Epoch().addDays(qint64(std::trunc(Value)));
}

QDateTime TDateTime::ToDateTime() const {
    const double fraction = std::fabs(Value - std::trunc(Value));
    int msecs = int(std::llround(fraction * kMsecsPerDay));
    QDate date = Date();
    if (msecs >= int(kMsecsPerDay)) { // rounding reached the next midnight
        msecs = 0;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs), Qt::LocalTime);
}
