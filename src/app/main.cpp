#include <cstdio>

int main(int argc, char** argv) {
    std::fputs("korvu-zrb: no entry point yet\n", stderr);
    return 1;
}
