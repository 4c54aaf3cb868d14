#pragma once

// What the controls and dialogs need of the application: its title, its guard and its default
// error display. The application object (TApplication, Application.h) provides them while it
// exists; without one the functions below do what they can alone (ShowApplicationException, in
// Dialogs.h, shows the box itself). Nothing here knows of forms or dialogs.

#include <QString>

#include <functional>

namespace ui {

class ApplicationServices {
public:
    virtual QString Title() const = 0;
    // The default error display: caption = Title, stop icon, one OK, the message with a final
    // period appended (WithFinalPeriod).
    virtual void ShowException(const QString& message) = 0;
    // Runs f; whatever it throws ends there and goes to the default error display.
    virtual void Guard(const std::function<void()>& f) noexcept = 0;

protected:
    ~ApplicationServices() = default;
};

// Set by the application object for its lifetime (null again when it goes). Not owned.
void SetApplicationServices(ApplicationServices* services);
ApplicationServices* CurrentApplicationServices();

// The application's title; without an application object, the one of the executable's name.
QString ApplicationTitle();
// Runs f inside the application's guard (directly when there is no application object).
void RunGuarded(const std::function<void()>& f);

// The executable's file name without its folder, cut at the first period, every character after
// the first in lower case.
QString TitleFromExecutable(const QString& path);
// The message with a final period appended when it is not empty and its last character's code is
// greater than '.'.
QString WithFinalPeriod(const QString& message);

} // namespace ui
