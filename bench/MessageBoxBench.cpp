// bench_message_box [MEGABYTES=10] [ROUNDS=5]
//
// What a long paste costs on its way to the default error display, on Qt's offscreen platform:
// the text pasted into a number field, its conversion to an integer failing, and the error box
// built, shown and painted once. The floor is the same road with a short text ("abc"), measured
// in the same run; the median of the rounds is printed with the ratio, and the peak memory of
// the process.
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Times {
    double paste = 0, convert = 0, box = 0;
    double Total() const { return paste + convert + box; }
};

Times OneRoad(const QString& pasted) {
    Times t;
    QElapsedTimer clock;
    TEdit edit;
    QApplication::clipboard()->setText(pasted);
    clock.start();
    edit.paste(); // what Ctrl+V does
    t.paste = clock.nsecsElapsed() / 1e6;

    clock.restart();
    QString message;
    try {
        StrToInt(edit.Text());
    } catch (const Exception& e) {
        message = TApplication::WithFinalPeriod(e.Message());
    }
    t.convert = clock.nsecsElapsed() / 1e6;

    clock.restart();
    auto box =
        ui::BuildDialogBox({ui::DialogRequest::Kind::ApplicationError, u"Orvanto"_qs, message});
    box->show();
    (void)box->grab(); // painted once
    t.box = clock.nsecsElapsed() / 1e6;
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    TApplication app(argc, argv);
    Application->Initialize();

    const QString longText = QString(u"9876543210"_qs).repeated(megabytes * 100'000);
    const QString shortText = u"abc"_qs;
    std::vector<double> paste, convert, box, total, floor;
    const long before = PeakMegabytes();
    // The box alone first, so that its own share of the peak memory shows.
    {
        auto alone =
            ui::BuildDialogBox({ui::DialogRequest::Kind::ApplicationError, u"Orvanto"_qs,
                                u"'"_qs + longText + u"' is not a valid integer value."_qs});
        alone->show();
        (void)alone->grab();
    }
    const long afterBox = PeakMegabytes();
    for (int r = 0; r < rounds; ++r) {
        floor.push_back(OneRoad(shortText).Total());
        const Times t = OneRoad(longText);
        paste.push_back(t.paste);
        convert.push_back(t.convert);
        box.push_back(t.box);
        total.push_back(t.Total());
    }
    std::printf("%d MB (%lld characters) pasted into a number field, median of %d rounds:\n",
                megabytes, static_cast<long long>(longText.size()), rounds);
    std::printf("  paste %.1f ms, conversion %.1f ms, box built, shown and painted %.1f ms\n",
                Median(paste), Median(convert), Median(box));
    std::printf("  total %.1f ms; floor (\"abc\") %.2f ms; ratio %.0f\n", Median(total),
                Median(floor), Median(total) / Median(floor));
    std::printf("  peak memory: %ld MB before, %ld MB after one box alone, %ld MB after the "
                "rounds\n",
                before, afterBox, PeakMegabytes());
    return 0;
}
