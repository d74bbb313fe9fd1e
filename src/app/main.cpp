// Process entry: the start-up sequence lives in app/startup.cpp.
#include "app/startup.hpp"

int main(int argc, char** argv) { return app::Run(argc, argv); }
