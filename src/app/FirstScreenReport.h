#pragma once

#include "app/StartUp.h"

#include <ostream>

namespace fl {

// Test hook: with FENNERLODE_REPORT_FIRST_SCREEN=1 in the environment, the program prints the
// design name of the first screen that StartUp chooses ("Setup" or "Mainform") on a line of its
// own and ends at once, so that tests can start an installed program without showing a screen.
bool firstScreenReportRequested();

// The screens of that report: each prints its design name.
class FirstScreenReport : public FirstScreens {
public:
    explicit FirstScreenReport(std::ostream& out)
        : out_(out)
    {
    }
    void showSetup() override;
    void showMainform() override;

private:
    std::ostream& out_;
};

} // namespace fl
