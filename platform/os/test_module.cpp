// A module for the loading tests: one entry naming the build it came from.
extern "C" __attribute__((visibility("default"))) const char* VOSTEST() {
    return VOSTEST_WHERE;
}
