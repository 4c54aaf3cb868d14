#include "platform/ui/Application.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

// The application object (offscreen), the recorder, and a clean recorder for every test.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Application->Initialize();
    ui::SetDialogSeam(&Dialogs());
    ::testing::InitGoogleTest(&argc, argv);
    struct ClearRecorder : ::testing::EmptyTestEventListener {
        void OnTestStart(const ::testing::TestInfo&) override { Dialogs().Clear(); }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearRecorder);
    return RUN_ALL_TESTS();
}
