/*
 * Runs the check tool on the arguments after the program name.
 */
#include "fennerlode-check/CheckTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    return fl::runCheck({argv + 1, argv + argc}, std::cout, std::cerr);
}
