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
    QDateTime ToDateTime() const; // wall-clock time, Qt::LocalTime
    friend bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
};
