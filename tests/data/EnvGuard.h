#pragma once

#include <QByteArray>

#include <cstdlib>
#include <optional>
#include <string>

// Sets or unsets one environment variable for a scope and puts the old value back.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = QByteArray(old);
        Apply(value);
    }
    ~EnvGuard() { Apply(old_); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    void Apply(const std::optional<QByteArray>& v) {
        if (v)
            setenv(name_.c_str(), v->constData(), 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<QByteArray> old_;
};
