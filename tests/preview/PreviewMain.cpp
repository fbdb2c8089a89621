// The preview's tests need a Qt application; ctest runs them under Xvfb (Mesa's software OpenGL)
// and once more on the offscreen platform, where no OpenGL context can be made.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
