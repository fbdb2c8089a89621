/*
 * Reads the report switch from the environment; each screen writes its design name to the given
 * stream.
 */
#include "app/FirstScreenReport.h"

#include <cstdlib>
#include <cstring>

namespace fl {

bool firstScreenReportRequested()
{
    const char* value = std::getenv("FENNERLODE_REPORT_FIRST_SCREEN");
    // Only exactly "1" counts; unset or any other value means no report.
    return value && std::strcmp(value, "1") == 0;
}

void FirstScreenReport::showSetup()
{
    out_ << "Setup" << std::endl;
}

void FirstScreenReport::showMainform()
{
    out_ << "Mainform" << std::endl;
}

} // namespace fl
