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

namespace {

// The date and the milliseconds of the day, a rounding up to the next midnight carried over.
std::pair<QDate, int> Split(double value) {
    const double fraction = std::fabs(value - std::trunc(value));
    int msecs = int(std::llround(fraction * kMsecsPerDay));
    QDate date = Epoch().addDays(qint64(std::trunc(value)));
    if (msecs >= int(kMsecsPerDay)) {
        msecs = 0;
        date = date.addDays(1);
    }
    return {date, msecs};
}

} // namespace

QDate TDateTime::Date() const {
    return Split(Value).first;
}

QTime TDateTime::Time() const {
    return QTime::fromMSecsSinceStartOfDay(Split(Value).second);
}

QDateTime TDateTime::ToDateTime() const {
    const auto [date, msecs] = Split(Value);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs), Qt::LocalTime);
}
