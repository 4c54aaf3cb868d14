#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

DialogRecorder& Dialogs() {
    static DialogRecorder recorder;
    return recorder;
}

void ShowActive(QWidget& form) {
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

void WhileShown(TForm& form, const std::function<void()>& whileShown) {
    std::exception_ptr failure;
    QTimer::singleShot(0, &form, [&] {
        try {
            whileShown();
        } catch (...) {
            failure = std::current_exception();
        }
        form.Close();
    });
    form.ShowModal();
    if (failure)
        std::rethrow_exception(failure);
}
