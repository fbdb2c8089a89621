/*
 * Picks where templates go, then runs the templates program on the remaining arguments.
 */
#include "fennerlode-templates/RunTemplates.h"

#include "app/UserStartDirectory.h"
#include "base/Error.h"
#include "base/Platform.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Installed, the templates go where the installed wizard reads them.
    std::string cfgFolder = "cfgfiles";
    try {
        const std::string start = fl::installedUserStartDirectory();
        // An empty start directory keeps the default, cfgfiles of the current folder.
        if (!start.empty())
            cfgFolder = fl::joinPath(start, "cfgfiles");
    } catch (const fl::Error& error) {
        // Ends with status 1 before any argument, even --help, is read.
        std::cerr << "fennerlode-templates: " << error.reason() << " (" << error.path() << ")\n";
        return 1;
    }
    return fl::runTemplates({argv + 1, argv + argc}, cfgFolder, std::cout, std::cerr);
}
