// Test entry for the window tests: a Qt application on the offscreen platform,
// made as the program makes it, so the dialogs run headless and are driven
// through their control ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QStandardPaths>

#include "platform/application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
#ifdef LEMVO_TEST_LOCALE
    // The user's desktop locale, in the environment before the program starts.
    setenv("LC_ALL", LEMVO_TEST_LOCALE, 1);
#endif
    const std::unique_ptr<QApplication> app = lemvo::MakeToolkitApplication(argc, argv);
    // What the windows keep between runs (the recent sessions) goes to a test
    // folder, never into the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
