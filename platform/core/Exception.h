#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The root of every error the programs raise. The message is what the default error display
// shows (it adds the final period itself).
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text that does not convert to the kind of value asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
