#pragma once
// What the form tests share: an offscreen application with a fixed style, the example
// application copied into a directory of its own, and the tools run as a user runs them.

#include "tests/support/temp_dir.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

QApplication& formsApplication();
// Runs a program with its arguments in a directory; its exit status, or -1.
int runTool(const std::vector<std::string>& argv, const std::filesystem::path& workDir);
// Lets posted events run until the condition holds (at most a few seconds of events).
template <class Pred>
bool pumpUntil(Pred done) {
    for (int i = 0; i < 2000 && !done(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace qv::test
