// The GUI thread's wait for background work, offscreen and without a database: the note comes
// after a second, never before; Cancelar ends the wait at once and leaves the work to end on its
// own; without Cancelar the note stays until the work ends; a time limit the work sets is the one
// that counts; keys typed during the first second are held back, and once the note is up it
// takes the keyboard and blocks the form. Keys are queued as the window system queues them.
#include "platform/ui/Waiting.h"
#include "platform/core/BackgroundWork.h"
#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QStyle>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using core::BackgroundWork;
using core::WorkControl;

constexpr int kHourMs = 3600000;
constexpr int kHangMs = 60000; // only a work that never ends takes this long

// What a held work shares with its test: released by `go`, it tells whether it was abandoned.
struct Held {
    QSemaphore go;
    std::atomic<bool> abandoned{false};
};

BackgroundWork StartHeld(const std::shared_ptr<Held>& held,
                         const std::function<void(WorkControl&)>& first = {}) {
    return BackgroundWork::Start([held, first](WorkControl& w) {
        if (first)
            first(w);
        held->go.acquire();
        held->abandoned = w.Abandoned();
    });
}

// The width a title bar needs for the window's caption in bold and three buttons and an icon.
int NeededForCaption(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) +
           4 * window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
}

// Runs `tick` every 20 ms on the GUI thread while the wait runs.
class Driver {
public:
    explicit Driver(std::function<void()> tick) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start(20);
    }

private:
    QTimer timer_;
};

// A key pressed and released on `window`, queued as the window system queues one.
void QueueKey(QWidget& window, Qt::Key key, const QString& text = {}) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), type, key, Qt::NoModifier, text);
}

class Waiting : public ::testing::Test {
protected:
    void SetUp() override {
        form.InitForm(10, 10, 300, 200);
        edit = AddControl<QLineEdit>(&form, 1, u"edtTexto"_qs);
        ShowActive(form);
        edit->setFocus();
    }
    void TearDown() override { EXPECT_TRUE(BackgroundWork::Drain(kHangMs)); }

    TestForm form;
    QLineEdit* edit = nullptr;
};

TEST_F(Waiting, TheNoteComesAfterASecondAndCancelarEndsTheWaitAtOnce) {
    auto held = std::make_shared<Held>();
    BackgroundWork work = StartHeld(held);
    QElapsedTimer clock;
    qint64 noteAfterMs = -1;
    QString text;
    bool modal = false, enabled = false, fixed = false, wideEnough = false;
    Qt::WindowFlags hints;
    Driver driver([&] {
        QDialog* note = ui::WaitNote::Shown();
        if (!note)
            return;
        noteAfterMs = clock.elapsed();
        const QLabel* label = note->findChild<QLabel*>();
        text = label ? label->text() : QString();
        modal = note->isModal();
        hints = note->windowFlags();
        fixed = note->minimumSize() == note->maximumSize();
        wideEnough = note->width() >= NeededForCaption(*note);
        auto* cancel = note->findChild<QPushButton*>(u"btnCancelar"_qs);
        enabled = cancel->isEnabled();
        cancel->click();
    });
    clock.start();
    {
        ui::WaitNote wait;
        EXPECT_EQ(wait.WaitFor(work, kHourMs, true), core::WaitEnd::Cancelled);
    }
    EXPECT_EQ(ui::WaitNote::Shown(), nullptr) << "the note goes with its wait";
    EXPECT_GE(noteAfterMs, 1000) << "the note came before a second had passed";
    EXPECT_EQ(text, u"Aguardando o servidor…"_qs);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(enabled);
    // A dialog's hints, as a box's: nothing to minimise or maximise, its size fixed, and wide
    // enough for its caption in a title bar.
    EXPECT_EQ(hints & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint), 0);
    EXPECT_TRUE(hints & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(wideEnough);
    EXPECT_FALSE(work.Finished()) << "the wait waited for the work it gave up";

    held->go.release();
    ASSERT_TRUE(BackgroundWork::Drain(kHangMs));
    EXPECT_TRUE(held->abandoned);
}

TEST_F(Waiting, WithoutCancelarTheNoteStaysUntilTheWorkEnds) {
    auto held = std::make_shared<Held>();
    BackgroundWork work = StartHeld(held);
    bool rejected = false, disabled = false, shownAgain = false;
    Driver driver([&] {
        QDialog* note = ui::WaitNote::Shown();
        if (!note)
            return;
        if (!rejected) {
            disabled = !note->findChild<QPushButton*>(u"btnCancelar"_qs)->isEnabled();
            note->reject(); // as Esc or the window's close button would
            rejected = true;
        } else if (!shownAgain) {
            shownAgain = true;
            held->go.release();
        }
    });
    ui::WaitNote wait;
    EXPECT_EQ(wait.WaitFor(work, kHourMs, false), core::WaitEnd::Finished);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(shownAgain);
    EXPECT_FALSE(held->abandoned);
}

TEST_F(Waiting, ATimeLimitTheWorkSetsReplacesTheWaitersOwn) {
    struct Case {
        const char* what;
        bool beforeTheWait; // else once the wait runs
        int waiterMs;
        int workMs;
        core::WaitEnd end;
    };
    const Case cases[] = {
        {"a shorter one during the wait", false, kHourMs, 0, core::WaitEnd::TimeLimit},
        {"a longer one before the wait", true, 0, kHourMs, core::WaitEnd::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto held = std::make_shared<Held>();
        auto tell = std::make_shared<QSemaphore>();
        auto told = std::make_shared<QSemaphore>();
        BackgroundWork work = StartHeld(held, [c, tell, told](WorkControl& w) {
            if (!c.beforeTheWait)
                tell->acquire();
            w.SetTimeLimit(c.workMs);
            told->release();
        });
        if (c.beforeTheWait)
            told->acquire();
        bool first = true;
        Driver driver([&] {
            if (!std::exchange(first, false))
                return;
            if (c.beforeTheWait)
                held->go.release(); // the waiter's own limit of 0 ms has passed by now
            else
                tell->release();
        });
        {
            ui::WaitNote wait;
            EXPECT_EQ(wait.WaitFor(work, c.waiterMs, true), c.end);
        }
        if (c.end != core::WaitEnd::Finished)
            held->go.release();
        ASSERT_TRUE(BackgroundWork::Drain(kHangMs));
        EXPECT_EQ(held->abandoned, c.end != core::WaitEnd::Finished);
    }
}

TEST_F(Waiting, KeysTypedBeforeTheNoteAreHeldBackAndNotLost) {
    auto held = std::make_shared<Held>();
    BackgroundWork work = StartHeld(held);
    int ticks = 0;
    QString during;
    bool noteSeen = false;
    Driver driver([&] {
        noteSeen = noteSeen || ui::WaitNote::Shown();
        if (++ticks == 1) {
            QueueKey(form, Qt::Key_A, u"a"_qs);
        } else if (ticks == 2) {
            during = edit->text();
            held->go.release();
        }
    });
    ui::WaitNote wait;
    EXPECT_EQ(wait.WaitFor(work, kHourMs, true), core::WaitEnd::Finished);
    EXPECT_EQ(during, QString()) << "a key reached the form during the wait";
    QApplication::processEvents();
    // Held back, then delivered; had the note come first (a slow machine), it would have
    // blocked the key.
    if (!noteSeen) {
        EXPECT_EQ(edit->text(), u"a"_qs);
    }
}

TEST_F(Waiting, OnceTheNoteIsUpItTakesTheKeyboardAndBlocksTheForm) {
    auto held = std::make_shared<Held>();
    BackgroundWork work = StartHeld(held);
    bool queued = false;
    Driver driver([&] {
        QDialog* note = ui::WaitNote::Shown();
        if (!note || std::exchange(queued, true))
            return;
        QueueKey(form, Qt::Key_B, u"b"_qs);
        QueueKey(*note, Qt::Key_Escape);
    });
    {
        ui::WaitNote wait;
        EXPECT_EQ(wait.WaitFor(work, kHourMs, true), core::WaitEnd::Cancelled);
    }
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QString()) << "the note let a key through to the form";
    held->go.release();
}

} // namespace
