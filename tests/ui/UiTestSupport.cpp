#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

std::vector<QString> DialogRecorder::Texts() const {
    std::vector<QString> out;
    for (const ui::DialogRequest& r : shown) {
        switch (r.kind) {
        case ui::DialogRequest::Kind::Message:
            out.push_back(u"message: "_qs + r.text);
            break;
        case ui::DialogRequest::Kind::Typed:
            out.push_back(u"error: "_qs + r.text);
            break;
        case ui::DialogRequest::Kind::ApplicationError:
            out.push_back(u"application error: "_qs + r.text);
            break;
        }
    }
    return out;
}

DialogRecorder& Dialogs() {
    static DialogRecorder recorder;
    return recorder;
}

void ShowActive(QWidget& form) {
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    // A failed assertion returns from this function only, so the calling test is marked failed but
    // runs on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

void WhileShown(TForm& form, const std::function<void()>& whileShown) {
    std::exception_ptr failure;
    // Queued before ShowModal blocks, so it fires once the modal loop processes events; the
    // captured locals outlive that loop.
    QTimer::singleShot(0, &form, [&] {
        try {
            // The active window, as for a user: focus changes then send their events (the
            // combo box's and the masked edit's own handling runs on them).
            QApplication::setActiveWindow(&form);
            whileShown();
        } catch (...) {
            // Kept here because an exception must not unwind through Qt's event loop; Close below
            // still runs, letting ShowModal return.
            failure = std::current_exception();
        }
        form.Close();
    });
    form.ShowModal();
    if (failure)
        std::rethrow_exception(failure);
}
