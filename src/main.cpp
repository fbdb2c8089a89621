#include "app/Error.h"
#include "app/FirstScreenReport.h"
#include "app/StartUp.h"
#include "app/UserStartDirectory.h"
#include "app/WizardState.h"

#include <iostream>

namespace {

// Until the screens exist the program names the screen it would open.
class ReportingScreens : public fl::FirstScreens {
public:
    void showSetup() override { std::cout << "Fennerlode would open the Setup screen.\n"; }
    void showMainform() override { std::cout << "Fennerlode would open the model selection screen.\n"; }
};

} // namespace

int main()
{
    // Installed, the wizard works in a start directory of the user's own; from a build tree it
    // stays in the current directory.
    try {
        fl::enterUserStartDirectory();
    } catch (const fl::Error& error) {
        std::cerr << "fennerlode: cannot prepare the start folder.\n" << error.what() << '\n';
        return 1;
    }

    fl::WizardState state;
    // Test hook (see FirstScreenReport.h).
    if (fl::firstScreenReportRequested()) {
        fl::FirstScreenReport report(std::cout);
        fl::StartUp(state, report);
        return 0;
    }
    ReportingScreens screens;
    fl::StartUp(state, screens);
    return 0;
}
