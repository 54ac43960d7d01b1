#include "launcher/launcher.h"
#include <gtest/gtest.h>
namespace velxfr::launcher {
namespace {
TEST(Placeholder, Builds) {}
}  // namespace
}  // namespace velxfr::launcher
