#include "shell/startup/run.hpp"

int main(int argc, char** argv) {
    return korvu::shell::run(argc, argv);
}
