// libFuzzer target: a sim script, run by the headless runner on the shipped content's first
// scene with a small frame budget (long runs are refused as they would be at the command line).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/sim.h"
#include "platform/base/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    autogun::app::SimOptions o;
    o.content = AUTOGUN_FUZZ_CONTENT;
    o.script = "-";
    o.maxFrames = 600;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    autogun::app::sim(o, out, err, in);
    return 0;
}
