#include "app/StartUp.h"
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
    fl::WizardState state;
    ReportingScreens screens;
    fl::StartUp(state, screens);
    return 0;
}
