#include "fennerlode-templates/TemplateMaker.h"

#include <iostream>

int main(int argc, char** argv)
{
    return fl::runTemplates({argv + 1, argv + argc}, std::cout, std::cerr);
}
