// The main of the desktop layer's test programs. A process that made a
// QApplication and web views ends without running static destructors: the web
// engine's own threads may still be at work while they would run, and tear
// freed memory apart under them (the application itself quits the same way).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}
