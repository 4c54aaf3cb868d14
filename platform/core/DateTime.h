#pragma once

#include <QDate>
#include <QDateTime>

// The platform's date-time: days since 1899-12-30 as a 64-bit float, the fraction being the time
// of day.
struct TDateTime {
    double Value = 0.0;

    static TDateTime FromDate(QDate date);                    // at midnight
    static TDateTime FromDateTime(const QDateTime& value);    // local wall-clock time, no zone
    static TDateTime FromDateAndTime(QDate date, QTime time); // no zone, so no DST gap shifts
    QDate Date() const;
    QTime Time() const; // the time of day, to the millisecond
    // Wall-clock time, Qt::LocalTime: a time that the local zone skips (a DST gap) moves. Code
    // that hands the value on, such as a bound parameter, uses Date() and Time() instead.
    QDateTime ToDateTime() const;
    friend bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
};
