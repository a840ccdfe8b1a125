// autogun: play (default, a window), sim (headless runner), check (content validator).
#include "app/app.h"

int main(int argc, char** argv) { return autogun::app::main(argc, argv); }
